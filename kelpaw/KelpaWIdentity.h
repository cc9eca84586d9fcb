#pragma once
// The patcher as the dialog frame shows it: name, version, title, About.

#include "shell/ProgramIdentity.h"

const ProgramIdentity& KelpaWIdentity();
