/*
 * Builds the start-up picture of the main dialog as plain data: one list entry for each control,
 * holding its id and its initial state. No window is made here. A small helper packs the arguments
 * of each entry, and two named constants mark the entries that start greyed or invisible. The
 * dialog's other code finds controls by these ids later, for instance to read the on-line table
 * name or to enable buttons once a device has answered.
 */
#include "app/model/maindialog/MainDialogResource.h"

namespace {

using Control = MainDialogResource::Control;

// Enabled and visible default to true, so an entry names only its exceptions. They are told apart
// by position alone: the fifth argument is enabled, the sixth visible, and a hidden control
// therefore has to state its enabled flag as well.
Control make(int id, ControlKind kind, const char* text, Rect rect, bool enabled = true, bool visible = true)
{
    // Fields not set below keep what ControlState gives them by default.
    ControlState state;
    state.kind = kind;
    state.text = text;
    state.rect = rect;
    state.enabled = enabled;
    state.visible = visible;
    return Control{id, state};
}

// Stands for a bare false in the fifth place of make().
constexpr bool kDisabled = false;
// Has the same value as kDisabled, so it hides a control only in the sixth place; given fifth, it
// would grey the control and leave it visible.
constexpr bool kHidden = false;

} // namespace

// Each call builds a new list, so a caller may change the one it gets without affecting later
// calls.
std::vector<Control> MainDialogResource::controls()
{
    using K = ControlKind;
    // Rectangles are left, top, width and height in client pixels at the designed size. The frames
    // form three columns 8 pixels apart: 8 to 424, 432 to 816 and 824 to 1192, which leaves 8 of
    // the 1200 pixels at the right. The pages end at 286 + 514 = 800, the full client height. The
    // bare numbers are ids of frames and captions; they must differ from every MainControl value
    // and stay within 1001 to 1126, or resizing would leave them behind. Reinitial and the RAM
    // write, dump and ROM copy buttons start disabled because connectDevice enables them after
    // reading the firmware id.
    return {
        // Tables and images (left column).
        make(1024, K::GroupBox, "Off-line Table", rectAt(8, 6, 416, 56)),
        make(kOfflineTableName, K::Edit, "", rectAt(18, 28, 256, 24)),
        make(kLoadOfflineTable, K::Button, "Load", rectAt(280, 28, 64, 24)),
        make(kSaveOfflineTable, K::Button, "Save", rectAt(350, 28, 64, 24)),
        make(1025, K::GroupBox, "On-line Table", rectAt(8, 66, 416, 56)),
        make(kOnlineTableName, K::Edit, "", rectAt(18, 88, 256, 24)),
        make(kLoadOnlineTable, K::Button, "Load", rectAt(280, 88, 64, 24)),
        make(kSaveOnlineTable, K::Button, "Save", rectAt(350, 88, 64, 24)),
        make(1026, K::GroupBox, "FW Bin File", rectAt(8, 126, 416, 96)),
        make(kImageCombo, K::ComboBox, "", rectAt(18, 148, 214, 24), kDisabled),
        make(kLoadImages, K::Button, "Load", rectAt(238, 148, 52, 24)),
        make(kSaveImages, K::Button, "Save", rectAt(296, 148, 52, 24)),
        make(kSaveImagesAs, K::Button, "Save as ", rectAt(354, 148, 60, 24)),
        make(kEditId, K::Button, "Edit ID", rectAt(18, 182, 96, 24), kDisabled),
        make(kParmCopy, K::Button, "Parm Copy", rectAt(120, 182, 96, 24), kDisabled),
        make(kDiff, K::Button, "Diff", rectAt(222, 182, 96, 24)),

        // Firmware identity and chips (middle column).
        make(1027, K::GroupBox, "Firmware", rectAt(432, 6, 384, 116)),
        make(kMainCodeIdText, K::Label, "MainCodeID :", rectAt(442, 26, 366, 20)),
        make(kBuildTimeText, K::Label, "BuildTime :", rectAt(442, 48, 366, 20)),
        make(kFirmwareIdText, K::Label, "Firmware ID: ", rectAt(442, 70, 366, 20)),
        make(kFwFileName, K::Label, "(FWID File Format)", rectAt(442, 92, 366, 20)),
        make(1028, K::GroupBox, "Chip Selection", rectAt(432, 126, 384, 96)),
        make(1014, K::Label, "Rx", rectAt(442, 150, 22, 20)),
        make(kRxChip, K::ComboBox, "", rectAt(466, 148, 140, 24), kDisabled),
        make(1015, K::Label, "Tx", rectAt(618, 150, 22, 20)),
        make(kTxChip, K::ComboBox, "", rectAt(642, 148, 140, 24), kDisabled),
        make(kChipName, K::Label, "", rectAt(442, 184, 110, 20)),
        make(kPinOrderLabel, K::Label, "Pin Order:", rectAt(556, 184, 70, 20), kDisabled),
        make(kRxPinOrder, K::Edit, "", rectAt(628, 182, 52, 24), kDisabled),
        make(kTxPinOrder, K::Edit, "", rectAt(684, 182, 52, 24), kDisabled),
        make(kSetPinOrder, K::Button, "Set Value", rectAt(740, 182, 68, 24), kDisabled),

        // Device and burning (right column).
        make(1029, K::GroupBox, "Device", rectAt(824, 6, 368, 116)),
        make(kConnect, K::Button, "Connect to Device & Get Ram Value", rectAt(834, 28, 232, 24), kDisabled),
        make(kReinitial, K::Button, "Reinitial", rectAt(1072, 28, 110, 24), kDisabled),
        make(kWriteNewValue, K::Button, "Write New Value to Ram", rectAt(834, 58, 172, 24), kDisabled),
        make(kDumpChangedValue, K::Button, "Dump Changed Value", rectAt(1012, 58, 170, 24), kDisabled),
        make(kCloseDevice, K::Button, "Close Device", rectAt(834, 88, 172, 24), kDisabled),
        make(kCopyRomToBin, K::Button, "Copy Rom to Bin", rectAt(1012, 88, 170, 24), kDisabled),
        make(1030, K::GroupBox, "Burning", rectAt(824, 126, 368, 96)),
        make(kBurnFirmware, K::Button, "Burning Firmware", rectAt(834, 148, 140, 24)),
        make(kBurnParameter, K::Button, "Burning Parameter", rectAt(980, 148, 140, 24)),
        make(kMtu, K::CheckBox, "MTU", rectAt(1126, 148, 60, 24)),
        make(1017, K::Label, "Back Up Path:", rectAt(834, 184, 86, 20)),
        make(kBackUpPath, K::Edit, "", rectAt(920, 182, 150, 24)),
        make(kAutoBackUp, K::CheckBox, "Auto Back Up", rectAt(1076, 182, 110, 24)),

        // Editing commands.
        make(kEditRecord, K::Button, "Edit", rectAt(8, 230, 70, 26), kDisabled),
        make(kUndo, K::Button, "Undo", rectAt(84, 230, 70, 26), kDisabled),
        make(kRedo, K::Button, "Redo", rectAt(160, 230, 70, 26), kDisabled),
        make(kCopyValueAllToDefault, K::Button, "Copy Value All to Default", rectAt(240, 230, 180, 26), kDisabled),
        make(kCopyDefaultAllToValue, K::Button, "Copy Default All to Value", rectAt(426, 230, 180, 26), kDisabled),
        make(kAddToFavorites, K::Button, "Add to My Favorite", rectAt(616, 230, 150, 26)),
        make(kRemoveFromFavorites, K::Button, "Remove From My Favorite", rectAt(772, 230, 180, 26)),
        make(kReset, K::Button, "Reset", rectAt(1112, 230, 80, 26)),
        make(1019, K::Label, "Start Address:", rectAt(8, 265, 96, 20)),
        make(kStartAddress, K::Edit, "", rectAt(106, 262, 120, 24), kDisabled),
        make(1020, K::Label, "Filter:", rectAt(240, 265, 44, 20)),
        make(kFilter, K::Edit, "", rectAt(286, 262, 200, 24)),
        make(kMyFavorites, K::CheckBox, "MyFav", rectAt(500, 262, 80, 24), kDisabled),
        make(kAllMode, K::CheckBox, "All", rectAt(586, 262, 60, 24), kDisabled),
        make(kAddRecord, K::Button, "Add", rectAt(660, 262, 60, 24), kDisabled, kHidden),
        make(kDeleteRecord, K::Button, "Delete", rectAt(726, 262, 60, 24), kDisabled, kHidden),

        // The pages: placed below the start address when the dialog is first
        // sized.
        make(kPhaseTree, K::Tree, "", rectAt(20, 286, 160, 514)),
        make(kTabControl, K::TabControl, "", rectAt(185, 286, 995, 514)),
    };
}
