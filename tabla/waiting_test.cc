// The keys a wait looks at: Esc and a typed Ctrl+C end it and are taken; every other key is
// kept, in order, for the reads after it; a cancel ends the wait and is kept for the cancel
// path.
#include "tabla/waiting.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/program_text.h"

namespace clientes::tabla {
namespace {

std::vector<int> Codes(KeptEventsBackend& backend) {
  std::vector<int> codes;
  while (std::optional<InputEvent> event = backend.ReadEvent(0, false))
    codes.push_back(event->code);
  return codes;
}

TEST(KeptEvents, EscAndATypedCtrlCEndAWaitAndEveryOtherKeyIsKeptInOrder) {
  struct Case {
    const char* what;
    std::vector<InputEvent> typed;
    bool stops;
    std::vector<int> kept;
  };
  const InputEvent down{keys::kDown, 0, 0, false}, page_down{keys::kPgDn, 0, 0, false},
      ctrl_c{keys::kPgDn, 0, 0, true}, esc{keys::kEsc, 0, 0, false}, letter{'x', 0, 0, false},
      cancel{keys::kCancelRequest, 0, 0, false};
  const Case cases[] = {
      {"nothing typed", {}, false, {}},
      {"keys only", {down, page_down, letter}, false, {keys::kDown, keys::kPgDn, 'x'}},
      {"Esc among them", {down, esc, letter}, true, {keys::kDown, 'x'}},
      {"a typed Ctrl+C, not PgDn", {page_down, ctrl_c}, true, {keys::kPgDn}},
      {"a cancel, kept; what follows it stays at the terminal",
       {down, cancel, letter},
       true,
       {keys::kDown, keys::kCancelRequest, 'x'}},
  };
  for (const Case& c : cases) {
    auto terminal = std::make_unique<HeadlessBackend>();
    for (const InputEvent& event : c.typed) terminal->PushEvent(event);
    KeptEventsBackend backend(std::move(terminal));
    EXPECT_EQ(backend.StopAsked(), c.stops) << c.what;
    EXPECT_EQ(Codes(backend), c.kept) << c.what;
  }
  auto terminal = std::make_unique<HeadlessBackend>();
  terminal->PushKey(keys::kUp);
  KeptEventsBackend backend(std::move(terminal));
  backend.PutBack({keys::kEnter, 0, 0, false});
  EXPECT_EQ(Codes(backend), (std::vector<int>{keys::kEnter, keys::kUp})) << "put back first";
}

TEST(WaitMessage, SaysWhatItWaitsForHowLongAndHowToEndIt) {
  UseProgramTextEncoding(TextEncoding::kUtf8);
  EXPECT_EQ(WaitMessage(true, "Reading t", 0, 80),
            " Waiting for another program's lock on the file  │ Esc stops waiting");
  EXPECT_EQ(WaitMessage(true, "Reading t", 12, 80),
            " Waiting for another program's lock on the file (12 s)  │ Esc stops waiting");
  EXPECT_EQ(WaitMessage(false, "Counting the records of t", 3, 80),
            " Counting the records of t... (3 s)  │ Esc stops");
  // A long name gives way to the way out.
  const std::string long_activity = "Counting the records of " + std::string(100, 'x');
  const std::string message = WaitMessage(false, long_activity, 3, 80);
  EXPECT_EQ(CharacterCount(message), 80u) << message;
  EXPECT_TRUE(message.ends_with("xx… (3 s)  │ Esc stops")) << message;
  UseProgramTextEncoding(TextEncoding::kCodePage850);
}

}  // namespace
}  // namespace clientes::tabla
