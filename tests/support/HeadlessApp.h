#pragma once
// The headless application that control, form and player tests run on: its backend installed for
// the test, the application and a form on it made when the test asks.
#include <gtest/gtest.h>

#include <memory>

#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/forms/Forms.h"
#include "support/Installed.h"

namespace testsupport {

// A test on the headless backend (B: HeadlessBackend or a test's own kind of it), installed
// while the test runs. The application and its form go in TearDown, before anything else of the
// test, as a program's end frees them before its backend.
template <class B = platform::headless::HeadlessBackend>
class HeadlessAppTestOf : public ::testing::Test {
protected:
    void TearDown() override {
        application.reset();
        form = nullptr;
        window = nullptr;
    }

    // The application, made at the first call.
    platform::TApplication& App() {
        if (!application) application = std::make_unique<platform::TApplication>();
        return *application;
    }
    // A form of the application, width x height at (0, 0), not shown yet: a test sets first
    // what the show reads (border, position).
    platform::TForm& NewForm(int width, int height) {
        App().CreateForm(form);
        form->SetBounds(0, 0, width, height);
        return *form;
    }
    // NewForm in one colour, shown; window is its window. Nothing is painted until the
    // messages run.
    void ShowForm(int width, int height, platform::TColor color) {
        NewForm(width, height).SetColor(color);
        form->Show();
        window = &WindowOf(*form);
    }

    Installed<B> backend;
    std::unique_ptr<platform::TApplication> application;
    platform::TForm* form = nullptr;
    platform::headless::HeadlessWindow* window = nullptr;
};
using HeadlessAppTest = HeadlessAppTestOf<>;

}  // namespace testsupport
