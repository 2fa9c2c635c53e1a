/*
 * Checks that LoadTqmProduct returns -1 in both modes for a tqm path, shows one message per call
 * naming the path, and opens no dialog.
 */
#include "raster/formats/FileFormats.h"
#include "skyloom/doc/SkyloomDoc.h"
#include "platform/testing/ScriptedUi.h"

#include <gtest/gtest.h>

TEST(TqmProducts, AreRefusedWithAMessage) {
    sky::testing::ScriptedUi ui;
    CSkyloomDoc doc;
    CFileFormats formats;
    formats.m_pDoc = &doc;
    for (int mode : {0, 1}) EXPECT_EQ(formats.LoadTqmProduct("/nowhere/imagery.tqm", mode), -1);
    ASSERT_EQ(ui.messages.size(), 2u);
    EXPECT_NE(ui.lastText().find("/nowhere/imagery.tqm"), std::string::npos);
    EXPECT_TRUE(ui.dialogs.empty());
}
