// FormInput: the forms' input hooks over the program's keyboard, mouse and
// game pad; each answers "nothing held" while its device does not exist.
#pragma once

#include "ui/UIInput.h"

UIInputHooks FormInputHooks();
