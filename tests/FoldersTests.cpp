#include "core/Folders.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

namespace
{
// Several processes start at the same moment and make the same nested folders, as plug-in
// instances in several host processes do on a first start: every one of them must succeed.
TEST (Folders, SeveralProcessesMakingTheSameTreeAllSucceed)
{
    for (int round = 0; round < 20; ++round)
    {
        const juce::File root (vn::test::makeTemporaryFolder ("folders"));
        const auto target = root.getChildFile ("a/b/c/d/e");

        int gate[2];
        ASSERT_EQ (pipe (gate), 0);
        std::vector<pid_t> children;
        for (int i = 0; i < 8; ++i)
        {
            const pid_t pid = fork();
            ASSERT_GE (pid, 0);
            if (pid == 0)
            {
                close (gate[1]);
                char c;
                (void) ! read (gate[0], &c, 1); // released all at once when the pipe closes
                _exit (vn::makeFolder (target) ? 0 : 1);
            }
            children.push_back (pid);
        }
        close (gate[0]);
        close (gate[1]);

        for (auto pid : children)
        {
            int status = 0;
            ASSERT_EQ (waitpid (pid, &status, 0), pid);
            EXPECT_TRUE (WIFEXITED (status) && WEXITSTATUS (status) == 0) << "round " << round;
        }
        EXPECT_TRUE (target.isDirectory());
    }
}

TEST (Folders, AFileInTheWayIsAFailure)
{
    const juce::File root (vn::test::makeTemporaryFolder ("folders"));
    ASSERT_TRUE (root.getChildFile ("blocked").replaceWithText ("x"));
    EXPECT_FALSE (vn::makeFolder (root.getChildFile ("blocked/inner")));
    EXPECT_TRUE (vn::makeFolder (root));
}
} // namespace
