#pragma once

// Controller tests with real parameter pages (no windows, every call on the
// test's thread), and helpers that read a page's list.

#include "app/model/pages/RegisterShowPageFactory.h"
#include "tests/app/model/images/ImageTestSupport.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class PageTest : public ImageTest {
protected:
    PageFactory& pageFactory() override
    {
        if (!showPages)
            showPages = std::make_unique<RegisterShowPageFactory>(uiDispatcher(), prompt, windowFactory());
        return *showPages;
    }
    // Where the pages take their calls and windows; fixtures with views
    // override both.
    virtual UiDispatcher& uiDispatcher() { return ui; }
    virtual PageWindowFactory* windowFactory() { return nullptr; }

    // The controller's page of that name (the favourites page included).
    RegisterShowPage* showPage(const std::string& name) const
    {
        if (name == kFavoritePageName)
            return RegisterShowPageFactory::pageOf(controller->favoritePage.get());
        for (const auto& p : controller->pages) {
            if (p->getName() == name)
                return RegisterShowPageFactory::pageOf(p.get());
        }
        return nullptr;
    }

    static std::vector<std::string> rowTexts(const RegisterShowPage& p, int row)
    {
        std::vector<std::string> cells;
        for (int c = 0; c < p.grid().columnCount(); ++c)
            cells.push_back(p.grid().cell(row, c));
        return cells;
    }

    static std::vector<std::string> titles(const RegisterShowPage& p)
    {
        std::vector<std::string> out;
        for (int c = 0; c < p.grid().columnCount(); ++c)
            out.push_back(p.grid().column(c).title);
        return out;
    }

    static std::vector<int> widths(const RegisterShowPage& p)
    {
        std::vector<int> out;
        for (int c = 0; c < p.grid().columnCount(); ++c)
            out.push_back(p.grid().column(c).width);
        return out;
    }

    // The names shown by the page's rows, in row order.
    static std::vector<std::string> names(const RegisterShowPage& p)
    {
        std::vector<std::string> out;
        for (int r = 0; r < p.grid().rowCount(); ++r)
            out.push_back(p.grid().cell(r, kColName));
        return out;
    }

    // The row showing the record of that name; -1 when none.
    static int rowNamed(const RegisterShowPage& p, const std::string& name)
    {
        for (int r = 0; r < p.grid().rowCount(); ++r) {
            if (p.grid().cell(r, kColName) == name)
                return r;
        }
        return -1;
    }

    static std::string cellOf(const RegisterShowPage& p, const std::string& name, int logical)
    {
        return p.grid().cell(rowNamed(p, name), p.getColumnIndex(logical));
    }

    std::string serialText(const std::string& name) const { return std::to_string(record(name).serialNum); }

    // Loads the pins example table and the given images (copies of the
    // example image under those names, each changed by `change`), then
    // selects all images as the main dialog does.
    void loadPinsWithImages(const std::vector<std::string>& imageNames,
                            const std::function<void(Bytes&, size_t)>& change = nullptr)
    {
        ASSERT_TRUE(controller->loadOfflineTable(copyExample("offline_pins.csv").c_str()));
        const Bytes original = fileBytes(example("offline_pins.bin"));
        for (size_t i = 0; i < imageNames.size(); ++i) {
            Bytes bytes = original;
            if (change)
                change(bytes, i);
            writeBytes(path(imageNames[i]), bytes);
            ASSERT_TRUE(loadImage(path(imageNames[i])));
        }
        controller->setBinSelection(0);
    }

    InlineDispatcher ui;
    std::unique_ptr<RegisterShowPageFactory> showPages;
};
