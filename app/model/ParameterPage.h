#pragma once

// What the controller needs of a parameter page. A page lists the records of
// one group (all records for an empty group) as rows, with one value column
// per loaded image; it observes the record table and rebuilds or rewrites its
// rows from the notifications. RegisterShowPage implements this on a report
// grid that its Qt window draws; some tests use a page that records what it
// is told.
//
// Calls may come from any thread that changes the table (the RAM workers
// store records with notification); an implementation whose rows belong to
// the UI thread carries them there itself.

#include "app/model/images/OrderPins.h"
#include "app/model/records/Observer.h"

#include <string>
#include <vector>

class FwRecordController;
class FwRecordTable;

// Name of the favourites page; it is not part of the controller's page list.
inline constexpr const char* kFavoritePageName = "MyFavorite";

// A value a copy between images left out of one image, which cannot hold it.
struct ValueNotCopied {
    int image;
    std::string name;   // the record's
    int value;
    OrderPins takes;    // what the image's row may hold
};

class ParameterPage : public Observer {
public:
    ~ParameterPage() override = default;

    virtual void setName(const std::string& name) = 0;
    virtual std::string getName() const = 0;
    // Stores the group (empty: every record) and reloads when `reloadNow`.
    virtual void setGroup(const std::string& group, bool reloadNow) = 0;
    virtual std::string getGroup() const = 0;
    // Stores the filter text (empty: no filter) and reloads when `reloadNow`.
    virtual void setFilter(const std::string& filter, bool reloadNow) = 0;
    // The table shown and the owning controller; the page owns neither.
    virtual void setTable(FwRecordTable* table) = 0;
    virtual void setController(FwRecordController* controller) = 0;

    // Creates the page's window with its fixed columns (no image columns, no
    // rows). Destroying the page destroys its window.
    virtual void createWindow() = 0;

    // State flags the controller passes on.
    virtual void setBinValuesRead(bool flag) = 0;
    virtual void setByteMode(bool flag) = 0;
    virtual void setDeviceOpen(bool flag) = 0;
    virtual void setOnlineTableLoaded(bool flag) = 0;
    virtual void setOfflineTableLoaded(bool flag) = 0;
    virtual void setBinLoaded(bool flag) = 0;

    // Appends one image value column titled with the image's file name, after
    // the image columns the page already has (one per loaded image, in load
    // order).
    virtual void addBinColumn(const std::string& title) = 0;

    // Rebuilds every row from the table (the favourites page from the
    // controller's favourite records).
    virtual void reload() = 0;

    // Display only, after the controller's Copy Value All to Default: every
    // row's Default cell shows its record's default.
    virtual void copyValueToDefaultColumn() = 0;
    // Display only, after the controller's Copy Default All to Value: every
    // selected image's cell shows its record's value for that image.
    virtual void copyDefaultToValueColumns() = 0;
    // For every row: the record's value of each destination image := its
    // value of the source image, stored with notification. An order row's
    // value that a destination's chip has no pin for (nor is it -1) is left
    // out of that destination; those are returned, in row order.
    virtual std::vector<ValueNotCopied> copyBinValues(int source, const std::vector<int>& destinations) = 0;
    // The value of `image` of every row's record, in row order.
    virtual std::vector<int> valuesOfBin(int image) const = 0;
};
