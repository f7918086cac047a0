// The main form's stored layout with its embedded button pictures, compiled in. It is a target
// of its own (orv_main_layout): the layout is made at build time by orvantis-tool, which itself
// links the app library, so the bytes cannot live in that library.
#include <string>
#include <string_view>

#include "platform/forms/Forms.h"

namespace {

// MainLayout.layout as bytes, generated at build time (see app/CMakeLists.txt).
constexpr char kMainLayout[] = {
#include "MainLayout.inc"
};

struct Registrar {
    Registrar() { platform::RegisterFormLayout("TFrmMain", std::string_view(kMainLayout, sizeof kMainLayout)); }
} registrar;

}  // namespace
