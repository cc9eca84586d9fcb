#pragma once
// Included first in every file of the self-extracting module, which is
// compiled against musl's headers but uses the compiler's C++ library, whose
// headers were configured for glibc. These are the few glibc names those
// headers expect; nothing here changes what the code does.

#include <features.h>
#include <locale.h>

// The version checks of the C++ library's headers: answered as for the glibc
// generation whose features musl has (pthread functions in the C library
// itself, pthread_self() usable without libpthread).
#define __GLIBC_PREREQ(major, minor) ((major) < 2 || ((major) == 2 && (minor) <= 34))

#ifdef __cplusplus
typedef locale_t __locale_t;

#include <bits/c++config.h>
// Clock-selecting waits that glibc has and musl does not: the C++ library
// then waits through pthread_cond_timedwait and friends.
#undef _GLIBCXX_USE_PTHREAD_COND_CLOCKWAIT
#undef _GLIBCXX_USE_PTHREAD_MUTEX_CLOCKLOCK
#undef _GLIBCXX_USE_PTHREAD_RWLOCK_CLOCKLOCK

// The character class bits of glibc's <ctype.h>, which the declarations of
// std::ctype name. The module never classifies through std::ctype.
#define ZV_GLIBC_CTYPE_BIT(bit) ((bit) < 8 ? ((1 << (bit)) << 8) : ((1 << (bit)) >> 8))
enum {
    _ISupper = ZV_GLIBC_CTYPE_BIT(0),
    _ISlower = ZV_GLIBC_CTYPE_BIT(1),
    _ISalpha = ZV_GLIBC_CTYPE_BIT(2),
    _ISdigit = ZV_GLIBC_CTYPE_BIT(3),
    _ISxdigit = ZV_GLIBC_CTYPE_BIT(4),
    _ISspace = ZV_GLIBC_CTYPE_BIT(5),
    _ISprint = ZV_GLIBC_CTYPE_BIT(6),
    _ISgraph = ZV_GLIBC_CTYPE_BIT(7),
    _ISblank = ZV_GLIBC_CTYPE_BIT(8),
    _IScntrl = ZV_GLIBC_CTYPE_BIT(9),
    _ISpunct = ZV_GLIBC_CTYPE_BIT(10),
    _ISalnum = ZV_GLIBC_CTYPE_BIT(11)
};
#undef ZV_GLIBC_CTYPE_BIT
#endif
