// The installer's dialog templates, opened headless with a procedure that does nothing: every template
// opens whole.
#include "platform/testing/dialog_gallery.h"

namespace {
using namespace kvgallery;

class InstallTemplates : public GalleryTest {};

TEST_F(InstallTemplates, EveryTemplateOpensWhole) {
    HINSTANCE inst = reinterpret_cast<HINSTANCE>(static_cast<std::uintptr_t>(0x6A02));
    register_stand_in(inst, "PRO");
    check_every_template("INSTALL", inst);
}

} // namespace
