/*
 * Turns system error codes and caught exceptions into one line for the user. Both FailureReason
 * forms look for a CFileException with a positive error code and pass it, with its path, to
 * PathAndReason, which makes the path printable and appends SystemReason. Other exceptions give
 * their own text, made printable too.
 */
#include "shell/SystemReason.h"

#include "common/File.h"
#include "common/ReplacingFile.h"
#include "platform/FileSystem.h"
#include "shell/PrintableName.h"

namespace {

// Russian names of the failures that users meet; the rest keep only the
// system's text.
const char* RussianKind(platform::ErrorKind kind) {
    switch (kind) {
    case platform::ErrorKind::notFound:
        return "Нет такого файла или папки";
    case platform::ErrorKind::badPath:
        return "Недопустимый путь";
    case platform::ErrorKind::tooManyOpen:
        return "Открыто слишком много файлов";
    case platform::ErrorKind::accessDenied:
        return "Доступ запрещён";
    case platform::ErrorKind::alreadyExists:
        return "Файл уже существует";
    case platform::ErrorKind::notEmpty:
        return "Папка не пуста";
    case platform::ErrorKind::diskFull:
        return "Нет места для записи";
    case platform::ErrorKind::hardIo:
        return "Ошибка ввода-вывода";
    case platform::ErrorKind::sharing:
        return "Файл занят";
    // Null makes SystemReason give the system's text alone, even in Russian.
    case platform::ErrorKind::none:
    case platform::ErrorKind::badSeek:
    case platform::ErrorKind::other:
        return nullptr;
    }
    // Reached only by a value outside the listed kinds, as every case above returns.
    return nullptr;
}

} // namespace

std::string SystemReason(platform::OsError error, Language language) {
    const std::string system = platform::DescribeError(error);
    const char* russian =
        language == Language::Russian ? RussianKind(platform::ClassifyError(error)) : nullptr;
    return russian == nullptr ? system : std::string(russian) + " (" + system + ")";
}

std::string SystemReason(platform::OsError error) {
    return SystemReason(error, UserLanguage());
}

std::string PathAndReason(const std::string& path, platform::OsError error) {
    return PrintableName(path) + ": " + SystemReason(error);
}

std::string UnreachableReason(const std::string& path) {
    platform::FileInfo info;
    const platform::OsError error =
        platform::QueryFileInfo(path, info, platform::LinkPolicy::followToFolder);
    // An error code of 0 means the query succeeded, so there is nothing to report.
    return error != 0 ? PathAndReason(path, error) : std::string();
}

std::string FailureReason(const std::exception& error, const CReplacingFile& output) {
    const auto* fileError = dynamic_cast<const CFileException*>(&error);
    // Only an error on this output's temporary gets the final name. An error on another file, such
    // as one being read, goes to the other overload and keeps its own path.
    if (fileError == nullptr || fileError->m_lOsError <= 0 ||
        fileError->m_strFileName != output.TemporaryPath())
        return FailureReason(error);
    return PathAndReason(output.FinalPath(), static_cast<platform::OsError>(fileError->m_lOsError));
}

std::string FailureReason(const std::exception& error) {
    const auto* fileError = dynamic_cast<const CFileException*>(&error);
    if (fileError == nullptr || fileError->m_lOsError <= 0)
        return PrintableName(error.what());
    const auto osError = static_cast<platform::OsError>(fileError->m_lOsError);
    // Without a file name the reason stands alone, with no "path: " before it.
    return fileError->m_strFileName.empty() ? SystemReason(osError)
                                            : PathAndReason(fileError->m_strFileName, osError);
}
