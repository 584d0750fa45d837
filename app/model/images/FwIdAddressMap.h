#pragma once

#include <string>
#include <vector>

// Image addresses of the identity items of one controller family, by name.
struct FwIdAddressEntry {
    std::string name;
    int address;
};

class FwIdAddressMap {
public:
    // An empty list, then the defaults of chipModel (Kez, or Vyl for any other).
    explicit FwIdAddressMap(int chipModel);

    // Stores the model and sets the eight default entries in their order:
    // UsbDescId, BuildTime, SelectiveId, LayoutOffset, Vid, HVDD_CHIPID,
    // BuildCount, FwSettingId. Entries added before are dropped.
    void loadDefaults(int chipModel);

    // Replaces the address of the entry of that name, or appends a new entry.
    void setAddress(const std::string& name, int address);

    // Position of the entry (exact, case-sensitive name), -1 when absent.
    int indexOf(const std::string& name) const;

    // Address of the entry, 0 when absent.
    int getAddress(const std::string& name) const;

    int chipModel() const { return model_; }
    const std::vector<FwIdAddressEntry>& entries() const { return entries_; }

private:
    int model_;
    std::vector<FwIdAddressEntry> entries_;
};
