// SPDX-License-Identifier: GPL-3.0-or-later
// Files dropped onto the dialog: a picture opens as Open Image opens it, a
// gradient file loads the ramps, and of several the first picture opens.
#include "openImageFixture.h"

#include <string>
#include <vector>

TEST_F(dropTest, aDroppedPictureOpensAsOpenImageOpensIt)
{
    openDialog();
    const std::string first = writePicture(pattern(64, 48), "first.png", wxBITMAP_TYPE_PNG);
    const std::string second = writePicture(pattern(30, 70), "second.png", wxBITMAP_TYPE_PNG);
    openImage(second);
    // The reference is the state right after Open Image opened this same file.
    const std::string chosen = state();
    openImage(first);
    // Opening another picture and changing the settings must not show through: the drop has to
    // arrive at the reference state all the same.
    changeEverything();

    drop({second});
    EXPECT_EQ(state(), chosen);
    EXPECT_TRUE(log->messages.empty()) << log->all();
}

TEST_F(dropTest, aDroppedFileThatIsNoPictureChangesNothingAndIsReported)
{
    openDialog();
    loadPicture(pattern(64, 48));
    changeEverything();
    const std::string before = state() + ramps();
    const std::string png = readFileBytes(folder + "/picture.png");
    // Half of a valid PNG gives an undecodable file; missing.png is never written, so the two
    // cases cover a broken file and an absent one.
    writeFileBytes(folder + "/cut.png", png.substr(0, png.size() / 2));
    for (const char* name : {"cut.png", "missing.png"}) {
        SCOPED_TRACE(name);
        log->messages.clear();
        drop({folder + "/" + name});
        EXPECT_EQ(state() + ramps(), before);
        // Each failed drop logs exactly one message, and that message names the file.
        ASSERT_EQ(log->messages.size(), 1u) << log->all();
        EXPECT_NE(log->all().find(name), std::string::npos) << log->all();
    }
}

TEST_F(dropTest, aDroppedGradientFileLoadsTheRamps)
{
    openDialog();
    loadPicture(pattern(64, 48));
    const std::string picture = state();
    // CR LF line ends in a dropped file; ramps() shows the two fields as "light | dark".
    writeFileBytes(folder + "/ramps.txt", "#GRADIENT_FILE\r\nab\r\ncd");
    drop({folder + "/ramps.txt"});
    EXPECT_EQ(ramps(), "ab | cd");
    EXPECT_EQ(state(), picture);
    EXPECT_TRUE(log->messages.empty()) << log->all();
}

TEST_F(dropTest, ofSeveralDroppedFilesTheFirstPictureOpensAndTheRestIsNamed)
{
    openDialog();
    const std::string gradient = folder + "/ramps.txt";
    writeFileBytes(gradient, "#GRADIENT_FILE\nab\ncd");
    const std::string first = writePicture(pattern(30, 70), "first.png", wxBITMAP_TYPE_PNG);
    const std::string second = writePicture(pattern(64, 48), "second.png", wxBITMAP_TYPE_PNG);
    const std::string ownRamps = ramps();

    // The gradient comes first, yet the 30×70 picture opens and the gradient is skipped. A single
    // message counts all three files and names the one opened.
    drop({gradient, first, second});
    EXPECT_EQ(dialog->picture().GetSize(), wxSize(30, 70));
    EXPECT_EQ(ramps(), ownRamps) << "a gradient file among pictures is not loaded";
    ASSERT_EQ(log->messages.size(), 1u) << log->all();
    EXPECT_NE(log->all().find("3 files"), std::string::npos) << log->all();
    EXPECT_NE(log->all().find("first.png"), std::string::npos) << log->all();

    log->messages.clear();
    // With no picture among them, the first gradient file is loaded and the other still earns one
    // message.
    drop({gradient, gradient});
    EXPECT_EQ(ramps(), "ab | cd") << "gradient files alone: the first is loaded";
    EXPECT_EQ(log->messages.size(), 1u) << log->all();
}
