/*
 * Keeps a short name-to-address list that is searched from the front. The constructor and later
 * reloads fill it through setAddress, which looks a name up before writing, so a name occurs only
 * once.
 */
#include "app/model/images/FwIdAddressMap.h"

#include "app/model/images/ChipModel.h"

FwIdAddressMap::FwIdAddressMap(int chipModel)
{
    loadDefaults(chipModel);
}

void FwIdAddressMap::loadDefaults(int chipModel)
{
    const bool kez = chipModel == kChipKez;
    // Any number but kChipKez, say 7, is stored as kChipVyl, so chipModel() agrees with the
    // addresses chosen below.
    model_ = kez ? kChipKez : kChipVyl;
    entries_.clear();
    setAddress("UsbDescId", kez ? 0xC038 : 0x4038);
    setAddress("BuildTime", kez ? 0xC020 : 0x4020);
    setAddress("SelectiveId", kez ? 0xC027 : 0x4027);
    setAddress("LayoutOffset", kez ? 0xC028 : 0x4029);
    setAddress("Vid", kez ? 0xCA28 : 0x5408);
    setAddress("HVDD_CHIPID", kez ? 0xC034 : 0x4034);
    setAddress("BuildCount", kez ? 0xC010 : 0x4010);
    setAddress("FwSettingId", kez ? 0xC01A : 0x401A);
}

void FwIdAddressMap::setAddress(const std::string& name, int address)
{
    const int i = indexOf(name);
    if (i >= 0)
        entries_[static_cast<size_t>(i)].address = address;
    else
        entries_.push_back({name, address});
}

int FwIdAddressMap::indexOf(const std::string& name) const
{
    for (size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i].name == name)
            return static_cast<int>(i);
    return -1;
}

int FwIdAddressMap::getAddress(const std::string& name) const
{
    const int i = indexOf(name);
    // An entry stored with address 0 gives the same result as a missing one; indexOf tells them
    // apart.
    return i < 0 ? 0 : entries_[static_cast<size_t>(i)].address;
}
