#pragma once
// The About box, modal over `owner`.

#include "shell/ProgramIdentity.h"

#include <QWidget>

void ShowAboutBox(QWidget* owner, const ProgramIdentity& program);
