// SPDX-License-Identifier: GPL-3.0-or-later
// A picture that takes long to decode: the dialog goes on answering, shows
// that it is busy, and drops the load on Escape or a close request.
#include "openImageFixture.h"

#include <wx/utils.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <sys/types.h>
#include <unistd.h>
#include <vector>

// ----------------------------------------------------------------------------
// a picture that takes long to decode
// ----------------------------------------------------------------------------

// The dialog's decoder made slow or hung by a script in its place: the dialog
// must go on answering, show that it is busy, and drop the load on Escape or
// a close request.
class slowLoadTest : public dropTest {
protected:
    void TearDown() override
    {
        dropTest::TearDown();
        setenv("TESSARINE_DECODER", realDecoder.c_str(), 1);
    }
    // Decoders started from now on wait a second before they decode: the
    // decoder's test build under the name that asks for it.
    void useSlowDecoder() { useDecoderNamed(TESSARINE_ESCAPE_DECODER_PATH, "slow"); }
    // Decoders started from now on never answer: the stand-in decoder.
    void useHungDecoder() { useDecoderNamed(TESSARINE_STAND_IN_PATH, "hangs"); }
    // The hung decoders of this process that still run.
    static std::vector<pid_t> hungDecoders()
    {
        std::vector<pid_t> found;
        for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
            const std::string stat = readFileBytes(entry.path().string() + "/stat");
            // pid (name) state parent ...
            std::istringstream fields(stat.substr(std::min(stat.size(), stat.rfind(')') + 1)));
            char state = 0;
            long parent = 0;
            if (stat.find("(hangs)") != std::string::npos && fields >> state >> parent && parent == getpid() &&
                state != 'Z')
                found.push_back(pid_t(std::stol(entry.path().filename().string())));
        }
        return found;
    }

    void pressEscape()
    {
        wxKeyEvent key(wxEVT_CHAR_HOOK);
        key.m_keyCode = WXK_ESCAPE;
        key.SetEventObject(dialog);
        dialog->GetEventHandler()->ProcessEvent(key);
    }
    // The buttons a load disables, and the busy cursor.
    std::string busyState() const
    {
        std::string out = wxIsBusy() ? "busy" : "idle";
        for (int id : {1010, 1062, 1061})
            out += wxWindow::FindWindowById(id, dialog)->IsEnabled() ? " on" : " off";
        return out;
    }
    // Still loading a while after the load started, as a slow decoder is.
    void letTheLoadRun()
    {
        for (int pass = 0; pass < 20; ++pass) {
            wxTheApp->Yield(true);
            wxMilliSleep(5);
        }
    }

    const std::string realDecoder = std::getenv("TESSARINE_DECODER");

private:
    void useDecoderNamed(const std::string& program, const std::string& name)
    {
        const std::string link = folder + "/" + name;
        symlink(program.c_str(), link.c_str());
        setenv("TESSARINE_DECODER", link.c_str(), 1);
    }
};

TEST_F(slowLoadTest, aSlowPictureArrivesAsAQuickOneWhileTheDialogAnswers)
{
    openDialog();
    const std::string path = writePicture(pattern(64, 48), "picture.png", wxBITMAP_TYPE_PNG);
    const std::string other = writePicture(pattern(30, 70), "other.png", wxBITMAP_TYPE_PNG);
    const std::string idle = busyState();
    openImage(path);
    const std::string quick = state();
    closeDialog();

    useSlowDecoder();
    openDialog();
    const std::string before = state();
    startOpenImage(path);
    letTheLoadRun();
    ASSERT_TRUE(dialog->loading()) << "the decoder waits a second";
    EXPECT_EQ(busyState(), "busy off off off");
    EXPECT_EQ(state(), before) << "nothing shows before the picture arrives";
    // No second picture while the first is on its way: a drop is refused.
    drop({other});
    EXPECT_EQ(state(), quick);
    EXPECT_EQ(busyState(), idle);
    ASSERT_EQ(log->messages.size(), 1u) << log->all();
    EXPECT_NE(log->all().find("still being loaded"), std::string::npos) << log->all();
}

TEST_F(slowLoadTest, escapeStopsTheLoadAndLeavesTheDialogAsItWas)
{
    useHungDecoder();
    openDialog();
    field(1041)->SetValue("light ramp");
    field(1056)->SetValue("33");
    const std::string before = state() + ramps() + busyState();

    startOpenImage(writePicture(pattern(64, 48), "picture.png", wxBITMAP_TYPE_PNG));
    letTheLoadRun();
    ASSERT_TRUE(dialog->loading());
    pressEscape();
    EXPECT_FALSE(dialog->loading());
    wxTheApp->Yield(true);
    EXPECT_EQ(state() + ramps() + busyState(), before);
    EXPECT_TRUE(log->messages.empty()) << log->all();

    // The next load gets a decoder of its own.
    setenv("TESSARINE_DECODER", realDecoder.c_str(), 1);
    openImage(folder + "/picture.png");
    EXPECT_EQ(dialog->picture().GetSize(), wxSize(64, 48));
    EXPECT_TRUE(log->messages.empty()) << log->all();
}

TEST_F(slowLoadTest, aCloseRequestDuringALoadEndsTheDialogAndItsDecoderAtOnce)
{
    useHungDecoder();
    openDialog();
    field(1041)->SetValue("kept ramp");
    startOpenImage(writePicture(pattern(64, 48), "picture.png", wxBITMAP_TYPE_PNG));
    letTheLoadRun();
    ASSERT_TRUE(dialog->loading());
    std::vector<pid_t> decoders;
    for (int pass = 0; pass < 1000 && decoders.empty(); ++pass) {
        wxMilliSleep(10);
        decoders = hungDecoders();
    }
    ASSERT_EQ(decoders.size(), 1u) << "the decoder did not start";

    const auto asked = std::chrono::steady_clock::now();
    closeDialog();
    EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::seconds(1));
    EXPECT_NE(configText().find("kept ramp"), std::string::npos) << configText();
    EXPECT_FALSE(wxIsBusy());
    EXPECT_TRUE(hungDecoders().empty()) << "the decoder lives on";
}
