#pragma once

#include "shell/TLogin.h"

class QLineEdit;

// What the login dialog and the password dialogs beside it share.

// Shows a reply of the login operations in the box its kind asks for, with its caption.
void ShowLoginReply(const TLoginReply &reply);
// Password edits echo "*" whatever the style would draw.
void SetStarEcho(QLineEdit *edit);
