#pragma once

// How a controller makes its parameter pages ("All", one per group and the
// favourites page). The program hands the controller a factory that makes Qt
// pages; headless users hand one that makes model-only pages.

#include "app/model/ParameterPage.h"

#include <memory>

class PageFactory {
public:
    virtual ~PageFactory() = default;
    // A new page without name, group, table, controller or window.
    virtual std::unique_ptr<ParameterPage> createPage() = 0;
};
