// Fixture of the password dialog tests: headless display, a clean window manager, a configuration
// directory of its own (KORVAN30.INI, the store key), the block-cipher library, and the real boxes.
#pragma once
#include "display/headless/headless.h"
#include "engine/key_buffers.h"
#include "engine/messages.h"
#include "engine/presenter.h"
#include "engine/settings_record.h"
#include "engine/testing/engine_fixture.h"
#include "shell/panel_target.h"
#include "shell/message_boxes.h"
#include "store/passwords_store.h"
#include "win/ciphra.h"
#include "win/kernel.h"
#include "win/scripted_user.h"
#include "win/user.h"
#include "engine/program_records.h"
#include <gtest/gtest.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

class DialogTest : public ::testing::Test {
  protected:
    std::unique_ptr<EngineFixture> engine; // drive C:, the engine reset, the block-cipher library
    std::filesystem::path root;
    std::vector<std::string> infos;        // texts of the Information boxes shown
    std::vector<DWORD> help_topics;        // topics the F1 poll asked for
    static DialogTest* current;

    void SetUp() override {
        engine = std::make_unique<EngineFixture>("C");
        root = engine->drives.root();
        kv::display::use_headless();
        kv::user::reset();
        g_presenter = Presenter{};
        install_box_presenter(nullptr);
        // The real Information box, and a note of what it showed.
        real_information = g_presenter.information;
        g_presenter.information = [] {
            current->infos.push_back(g_message);
            current->real_information();
        };
        current = this;
        g_show_help = [](HWND, DWORD topic) { current->help_topics.push_back(topic); };
        g_defaults = DefaultPasswords{};
        set_current_algorithm(ALG_DES3);
    }
    void TearDown() override {
        g_presenter = Presenter{};
        g_show_help = nullptr;
        kv::user::reset();
        engine.reset();
    }
    std::string ini_value(const char* key) {
        char buf[256];
        GetPrivateProfileString("KORVAN30", key, "<none>", buf, sizeof buf, "KORVAN30.INI");
        return buf;
    }
    static std::string text_of(HWND dlg, int id) {
        char buf[256] = "";
        GetDlgItemText(dlg, id, buf, sizeof buf);
        return buf;
    }
    static int focus_id(HWND dlg) {
        HWND f = GetFocus();
        return f && GetParent(f) == dlg ? GetDlgCtrlID(f) : -1;
    }
    // Writes the active window's framebuffer as a PNG beside the test binaries, for a person to look at.
    static void snapshot(const std::string& title, const std::string& file) {
        namespace hl = kv::display::headless;
        const char* bin = std::getenv("KV_BIN_DIR");
        std::filesystem::path dir = std::filesystem::path(bin ? bin : ".") / "dialog_shots";
        std::filesystem::create_directories(dir);
        for (auto id : hl::windows()) {
            hl::WindowInfo info;
            if (hl::window_info(id, info) && info.title == title && info.shown) hl::write_png(id, (dir / file).string());
        }
    }

  private:
    void (*real_information)() = nullptr;
};
inline DialogTest* DialogTest::current = nullptr;
