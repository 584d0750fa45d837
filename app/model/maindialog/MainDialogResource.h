#pragma once

// The main dialog as its resource describes it (dialog 102, "Lundrax"): every
// control with its id, kind, caption, place in the client area and initial
// state. The group frames and the labels that name a field carry ids of
// their own too, so that they move with their controls when the dialog is
// resized.

#include "app/model/window/ControlStates.h"

#include <vector>

// The main dialog's controls, by id.
enum MainControl : int {
    kOfflineTableName = 1001,
    kLoadOfflineTable = 1002,
    kLoadImages = 1004,
    kSaveOfflineTable = 1005,
    kRxChip = 1006,
    kAddRecord = 1008,
    kDeleteRecord = 1009,
    kCloseDevice = 1010,
    kTxPinOrder = 1011,
    kBackUpPath = 1012,
    kOnlineTableName = 1013,
    kSaveImages = 1016,
    kSaveImagesAs = 1018,
    kCopyValueAllToDefault = 1021,
    kCopyDefaultAllToValue = 1022,
    kStartAddress = 1023,
    kFirmwareIdText = 1032,
    kBurnFirmware = 1033,
    kFilter = 1034,
    kBurnParameter = 1035,
    kChipName = 1037,
    kRxPinOrder = 1038,
    kSetPinOrder = 1039,
    kEditId = 1040,
    kFwFileName = 1041,
    kPinOrderLabel = 1043,
    kTabControl = 1048,
    kAutoBackUp = 1049,
    kMainCodeIdText = 1050,
    kBuildTimeText = 1051,
    kAllMode = 1052,
    kTxChip = 1059,
    kConnect = 1062,
    kReinitial = 1063,
    kWriteNewValue = 1064,
    kDumpChangedValue = 1065,
    kEditRecord = 1069,
    kLoadOnlineTable = 1070,
    kRedo = 1071,
    kUndo = 1072,
    kCopyRomToBin = 1073,
    kSaveOnlineTable = 1074,
    kParmCopy = 1075,
    kAddToFavorites = 1076,
    kRemoveFromFavorites = 1077,
    kMyFavorites = 1078,
    kDiff = 1080,
    kReset = 1090,
    kPhaseTree = 1095,
    kImageCombo = 1112,
    kMtu = 1126,
};

// The range of ids the dialog re-scales when it is resized.
inline constexpr int kFirstScaledControl = 1001;
inline constexpr int kLastScaledControl = 1126;

struct MainDialogResource {
    static constexpr int kDialogId = 102;
    static constexpr const char* kCaption = "Lundrax";
    // Size of the client area as designed.
    static constexpr int kClientWidth = 1200;
    static constexpr int kClientHeight = 800;
    // Pixel size of the font the controls are drawn for. A one-line control
    // is 24 pixels high, the 14 dialog units of a push button, so a vertical
    // dialog unit is 24/14 pixels; the dialog font's character cell is 8 of
    // them (13.7 pixels), the cell of an 11-pixel font. The program's
    // dialogs use this font; the main dialog scales it with its controls.
    static constexpr int kFontPixels = 11;

    struct Control {
        int id;
        ControlState state;
    };
    // Every control, in creation (tab) order.
    static std::vector<Control> controls();
};
