// The Special menu's "Create Device Link Profile...": profiles chosen in the
// profile-selection dialog, linked by the own engine and written as a device
// link to a file the user names.
#pragma once
#include "foundation/System/StatusCode.h"

// 20002 when either dialog is cancelled; the match's or the writer's failure.
StatusCode CreateDeviceLinkProfile();
