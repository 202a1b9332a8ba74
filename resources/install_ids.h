// Resource numbers of the installer: dialog templates and their controls.
#pragma once
#include "win/dialog_ids.h"

#define DLG_INSTALL 11
#define DLG_DISK 16
#define DLG_COPY_ERROR 19
#define DLG_PROGRESS 400

#define ID_INSTALL_TEXT 103
#define ID_INSTALL_CLICK 105
#define ID_INSTALL_TO 107
#define ID_INSTALL_DIR 200
#define ID_DISK_TEXT 110
#define ID_DISK_LABEL 12
#define ID_DISK_DIR 11
#define ID_PROGRESS_BAR 401
#define ID_TEXT_1 4001
#define ID_TEXT_2 4002
#define ID_TEXT_3 4003
#define ID_TEXT_4 4004
