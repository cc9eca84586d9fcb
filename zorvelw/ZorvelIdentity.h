#pragma once
// The diff maker as the dialog frame shows it: name, version, title, About.

#include "shell/ProgramIdentity.h"

const ProgramIdentity& ZorvelIdentity();
