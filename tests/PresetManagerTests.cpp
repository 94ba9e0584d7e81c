// The preset manager: the browser's filter clause and its listings, pages, the family tree,
// selection, the sync relay, the user's changes with their queue rows and dialogs, and the
// workers' lifetime.
#include "PresetTestSupport.h"

#include "core/AudioProcessorBase.h"
#include "core/EventIds.h"
#include "core/Settings.h"
#include "presets/Hashes.h"
#include "presets/PresetListener.h"
#include "presets/PresetManager.h"
#include "presets/SyncThread.h"
#include "presets/WebAccess.h"

#include <juce_events/juce_events.h>

#include <deque>

namespace
{
using vn::test::RawDb;

TEST (PresetManagerLifetime, ConstructionStartsNoThreadAndDestructionReturns)
{
    vn::test::wipeStore();
    vn::setSetting ("Username", "carol");
    {
        vn::PresetManager manager (nullptr);
        EXPECT_FALSE (manager.getSyncThread().isThreadRunning());
        EXPECT_FALSE (manager.getWebAccess().isThreadRunning());
        EXPECT_EQ (manager.getUserName(), "carol");
        EXPECT_EQ (manager.getTagFilter(), 1);
        EXPECT_EQ (manager.getRatingFilter(), 1);
        EXPECT_EQ (manager.getAuthorMode(), 1);
        EXPECT_EQ (manager.getPage(), 0);
        EXPECT_EQ (manager.buildWhereClause(), " WHERE verified = 1 AND user_rating >= '0' AND version <= '12' ");
    }
    vn::setSetting ("Username", "");
    vn::test::wipeStore();
}
} // namespace
