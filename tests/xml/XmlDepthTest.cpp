// The nesting bound: deep documents fail cleanly instead of exhausting the stack.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "XmlParser.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <pthread.h>
#endif

namespace {

std::u16string Nested(int depth, bool closed) {
  std::u16string text;
  // Seven units a level, three to open and four to close, so the loops below never reallocate the
  // text.
  text.reserve(static_cast<size_t>(depth) * 7);
  for (int i = 0; i < depth; ++i) text += u"<a>";
  if (closed) {
    for (int i = 0; i < depth; ++i) text += u"</a>";
  }
  return text;
}

// Follows first children only, which is enough for Nested's single chain, and counts the root as
// 1: three nested elements give 3. It loops instead of recursing, so measuring a deep tree costs
// no stack.
int TreeDepth(const _tagXMLNode& root) {
  int depth = 1;
  for (const _tagXMLNode* node = &root; node->ChildCount() > 0; node = node->ChildAt(0)) ++depth;
  return depth;
}

#ifdef _WIN32
// The argument points at the caller's job, which stays alive because RunOnStack waits for the
// thread before it returns.
DWORD WINAPI RunJob(LPVOID argument) {
  (*static_cast<const std::function<void()>*>(argument))();
  return 0;
}
#endif

// Runs `job` on a new thread whose stack is `stackBytes` (the size a host thread often has).
void RunOnStack(size_t stackBytes, const std::function<void()>& job) {
#ifdef _WIN32
  // Without the reservation flag, stackBytes would set only the committed size, and the reserve
  // would come from the program's default.
  HANDLE thread = CreateThread(
      nullptr, stackBytes, RunJob, const_cast<std::function<void()>*>(&job), STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
  ASSERT_NE(thread, nullptr);
  ASSERT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
  DWORD code = 1;
  EXPECT_TRUE(GetExitCodeThread(thread, &code));
  EXPECT_EQ(code, 0u);
  CloseHandle(thread);
#else
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  ASSERT_EQ(pthread_attr_setstacksize(&attributes, stackBytes), 0);
  pthread_t thread;
  ASSERT_EQ(pthread_create(
                &thread, &attributes,
                [](void* argument) -> void* {
                  (*static_cast<const std::function<void()>*>(argument))();
                  return nullptr;
                },
                const_cast<std::function<void()>*>(&job)),
            0);
  pthread_attr_destroy(&attributes);
  ASSERT_EQ(pthread_join(thread, nullptr), 0);
#endif
}

// The native build carries sanitizer frames several times the size of the DLL's.
#ifdef _WIN32
constexpr size_t kHostStack = 1 << 20;
#else
constexpr size_t kHostStack = 8 << 20;
#endif

}  // namespace

TEST(XmlDepth, BoundIsAcceptedAndOneMoreFailsWithoutRecord) {
  RunOnStack(kHostStack, [] {
    for (int depth : {XML_MAX_DEPTH, XML_MAX_DEPTH + 1}) {
      std::u16string text = Nested(depth, true) + u"\n";
      _tagXMLParseContext context = MakeDefaultXMLParseContext();
      _tagXMLNode root;
      const char16_t* end = root.ParseElement(text.c_str(), &context);
      if (depth <= XML_MAX_DEPTH) {
        // Parsing stops just behind the outermost closing tag, on the newline added above, one
        // unit before the terminator.
        EXPECT_EQ(end, text.c_str() + text.size() - 1);
        EXPECT_EQ(TreeDepth(root), depth);
      } else {
        EXPECT_EQ(end, nullptr);
        EXPECT_EQ(TreeDepth(root), XML_MAX_DEPTH);  // what was parsed before the failure stays
      }
      // Going over the bound shows only in the null result; the context reports no error in either
      // case.
      EXPECT_FALSE(context.ErrorFlag);
      EXPECT_EQ(context.ErrorCode, XML_ERR_NONE);
    }
  });
}

TEST(XmlDepth, MillionDeepDocumentFailsCleanlyOnAOneMebibyteStack) {
  const std::u16string text = Nested(1000000, false);
  // A failed ASSERT inside RunOnStack leaves only that function, so this flag proves that the job
  // ran to its end.
  bool done = false;
  RunOnStack(kHostStack, [&] {
    _tagXMLParseContext context = MakeDefaultXMLParseContext();
    {
      _tagXMLNode root;
      EXPECT_EQ(root.ParseElement(text.c_str(), &context), nullptr);
      EXPECT_FALSE(context.ErrorFlag);
      EXPECT_EQ(TreeDepth(root), XML_MAX_DEPTH);
    }  // and the partial tree is deleted on the same stack
    XMLDocumentNode document;
    // Unlike ParseElement above, which keeps the levels it had parsed, a failed load leaves the
    // document without children.
    EXPECT_EQ(document.LoadDocument(text.c_str(), nullptr), nullptr);
    EXPECT_EQ(document.ChildCount(), 0);
    done = true;
  });
  EXPECT_TRUE(done);
}
