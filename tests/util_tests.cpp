// SPDX-License-Identifier: MIT
#include "util.h"

#include <gtest/gtest.h>

#include <setjmp.h>

#include <string>

#include "test_support.h"

namespace {

// Restores the program-wide mask after each test.
class UtilTest : public ::testing::Test {
  protected:
	void SetUp() override {
		_saved = g_debugMask;
	}
	// Runs even when an assertion ends the test early, so a changed mask cannot reach the next
	// test.
	void TearDown() override {
		g_debugMask = _saved;
	}
	uint16 _saved;
};

} // namespace

TEST_F(UtilTest, DebugPrintsOnlyEnabledChannels) {
	struct Case {
		uint16 mask;
		uint16 channel;
		bool printed;
	};
	// A message is printed when its channel bit is set in the mask, whatever other bits are set.
	const Case cases[] = {
	    {DEBUG_SLOTS, DEBUG_SCRIPT, false},
	    {DEBUG_SLOTS, DEBUG_SLOTS, true},
	    {0, DEBUG_SLOTS, false},
	    {DEBUG_SOUND | DEBUG_VIDEO, DEBUG_VIDEO, true},
	    {DEBUG_SOUND | DEBUG_VIDEO, DEBUG_RESOURCE, false},
	    {0xFFFF, DEBUG_SERIALIZER, true},
	};
	for (const Case &c : cases) {
		g_debugMask = c.mask;
		testing::internal::CaptureStdout();
		// The format has no line feed; debug adds it.
		debug(c.channel, "slot=%d name=%s", 7, "orv");
		const std::string out = testing::internal::GetCapturedStdout();
		EXPECT_EQ(c.printed ? "slot=7 name=orv\n" : "", out) << "mask " << c.mask << " channel " << c.channel;
	}
}

TEST_F(UtilTest, WarningWritesToStderrAndReturns) {
	testsupport::captureStderr();
	testing::internal::CaptureStdout();
	// Both streams are captured to show that the text goes to standard error alone, with the
	// prefix and the closing bang added around it.
	warning("x=%d", 5);
	const std::string out = testing::internal::GetCapturedStdout();
	const std::string err = testsupport::capturedStderr();
	EXPECT_EQ("WARNING: x=5!\n", err);
	EXPECT_EQ("", out);
}

TEST_F(UtilTest, FormatEndingInNewlinePutsItBeforeTheBang) {
	testsupport::captureStderr();
	warning("Resource::readEntries() unable to open '%s' file\n", "memlist.bin");
	EXPECT_EQ("WARNING: Resource::readEntries() unable to open 'memlist.bin' file\n!\n", testsupport::capturedStderr());
}

TEST_F(UtilTest, OverlongMessageIsCutNotOverrun) {
	const std::string longText(5000, 'a');
	testsupport::captureStderr();
	warning("%s", longText.c_str());
	const std::string err = testsupport::capturedStderr();
	// The cut applies to the formatted message only: 1023 characters remain, and the prefix and
	// ending are still written in full.
	EXPECT_EQ("WARNING: " + std::string(1023, 'a') + "!\n", err);
}

TEST(UtilDeathTest, ErrorExitsWith255) {
	// The statement runs in a child process, so the exit does not end the test program.
	EXPECT_EXIT(error("x=%d", 5), ::testing::ExitedWithCode(255), "^ERROR: x=5!\n$");
}

// The constant after this function takes the assertion to be two lines above itself. Adding a line
// between them breaks the expected message unless the offset changes too.
void checkChannel(int channel) {
	ORV_ASSERT(channel < 4);
}
const int kCheckChannelAssertLine = __LINE__ - 2;

TEST(UtilDeathTest, AssertionNamesConditionUnitLineAndFunction) {
	const std::string expect =
	    "util_tests.cpp:" + std::to_string(kCheckChannelAssertLine) + ": checkChannel: Assertion `channel < 4' failed";
	EXPECT_DEATH(checkChannel(4), expect);
	// A holding condition does nothing.
	checkChannel(3);
}

namespace {

jmp_buf s_errorJump;
std::string s_errorMessage;

// Copies the message before jumping, since nothing after longjmp runs. The test must have called
// setjmp and still be active.
void catchError(const char *msg) {
	s_errorMessage = msg;
	longjmp(s_errorJump, 1);
}

// Returns normally, so error() carries on to its own message and exit.
void returnFromError(const char *msg) {
	s_errorMessage = msg;
}

struct Caught {
	std::string message;
};

void throwMessage(const char *msg) {
	throw Caught{msg};
}

} // namespace

TEST(Util, ErrorHandlerTakesTheErrorInsteadOfEndingTheProcess) {
	g_errorHandler = catchError;
	testing::internal::CaptureStderr();
	bool caught = false;
	// setjmp gives 0 when called directly and 1 when catchError jumps back, so the else branch
	// runs only after the handler.
	if (setjmp(s_errorJump) == 0) {
		error("bad %s at 0x%X", "opcode", 0x2A);
	} else {
		caught = true;
	}
	// Reset before the checks, as the jump buffer is useless once this test has returned.
	g_errorHandler = 0;
	EXPECT_TRUE(caught);
	EXPECT_EQ("bad opcode at 0x2A", s_errorMessage);
	EXPECT_EQ("", testing::internal::GetCapturedStderr());
}

TEST(UtilDeathTest, ErrorHandlerThatReturnsStillEndsTheProcess) {
	// The handler is set inside the child process, so the parent's g_errorHandler stays unchanged.
	EXPECT_EXIT(
	    {
		    g_errorHandler = returnFromError;
		    error("x=%d", 6);
	    },
	    ::testing::ExitedWithCode(255), "^ERROR: x=6!\n$");
}

// The fuzzers leave a run by throwing, so that the engine's frames unwind.
TEST(Util, ErrorHandlerMayThrowOutOfError) {
	g_errorHandler = throwMessage;
	std::string got;
	try {
		error("Logic::op_call() ec=0x%X stack overflow", 0x8F);
	} catch (const Caught &c) {
		got = c.message;
	}
	g_errorHandler = 0;
	EXPECT_EQ(got, "Logic::op_call() ec=0x8F stack overflow");
}

TEST_F(UtilTest, WarningsCanBeTurnedOff) {
	testsupport::captureStderr();
	g_showWarnings = false;
	warning("x=%d", 5);
	// Turned on again within the same capture: seeing only the second warning shows the first was
	// dropped, not delayed.
	g_showWarnings = true;
	warning("y");
	EXPECT_EQ("WARNING: y!\n", testsupport::capturedStderr());
}
