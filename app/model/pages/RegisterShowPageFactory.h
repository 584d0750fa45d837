#pragma once

// Makes the controller's parameter pages as RegisterShowPages: with windows
// when given a window factory (the program's Qt one), without for headless
// use.

#include "app/model/PageFactory.h"
#include "app/model/pages/RegisterShowPage.h"

class RegisterShowPageFactory : public PageFactory {
public:
    // All three must outlive the pages.
    RegisterShowPageFactory(UiDispatcher& ui, UserPrompt& prompt, PageWindowFactory* windows = nullptr)
        : ui_(ui)
        , prompt_(prompt)
        , windows_(windows)
    {
    }

    std::unique_ptr<ParameterPage> createPage() override
    {
        return std::make_unique<RegisterShowPage>(ui_, prompt_, windows_);
    }

    // The RegisterShowPage behind a page this factory made; nullptr for any
    // other page.
    static RegisterShowPage* pageOf(ParameterPage* page) { return dynamic_cast<RegisterShowPage*>(page); }

private:
    UiDispatcher& ui_;
    UserPrompt& prompt_;
    PageWindowFactory* windows_;
};
