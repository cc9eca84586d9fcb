#pragma once
// The checksum-image tool as the dialog frame shows it: name, version, title, About.

#include "shell/ProgramIdentity.h"

const ProgramIdentity& TovinIdentity();
