#include <gtest/gtest.h>

#include "Common/ExceptionContainer.h"
#include "TrDispatcher/OfficeConverter.h"
#include "support/Recorder.h"

namespace {

using testsupport::Recorder;

struct StepCase {
    int id;
    std::vector<std::pair<unsigned long, std::wstring>> expected;
};

class StepTranslationTest : public ::testing::TestWithParam<StepCase> {};

TEST_P(StepTranslationTest, BecomesCallbackMessages) {
    const StepCase& c = GetParam();
    Recorder rec;
    TSRO_EXPORT exp = rec.record();
    StepEvent event(exp);
    StepInfo info(static_cast<STEP_ID>(c.id), true, L"/f", L"log");
    event.__OnStepDone(nullptr, &info);
    EXPECT_EQ(c.expected, rec.messages);
}

const std::wstring F = L"/f";
const std::wstring L = L"log";

INSTANTIATE_TEST_SUITE_P(
    AllIds, StepTranslationTest,
    ::testing::Values(StepCase{0, {{MESSAGE_TEXT, L}}}, StepCase{1, {{MESSAGE_NEWDOCUMENT, F}}},
                      StepCase{2, {{MESSAGE_LOADING, F}}}, StepCase{3, {{MESSAGE_LOADING, F}}},
                      StepCase{4, {{MESSAGE_LOADING, F}}}, StepCase{5, {{MESSAGE_LOADING, F}}},
                      StepCase{6, {{MESSAGE_LOADING, F}}}, StepCase{7, {{MESSAGE_LOADING, F}}},
                      StepCase{8, {{MESSAGE_LOADING, F}}},
                      StepCase{9, {{MESSAGE_LOADING, F}, {MESSAGE_END, F}}},
                      StepCase{10, {{MESSAGE_TEXT, L}}},
                      StepCase{11, {{MESSAGE_DONEDOCUMENT, F}, {MESSAGE_END, F}}},
                      StepCase{12, {{MESSAGE_DONEDOCUMENT, F}}},
                      StepCase{13, {{MESSAGE_ERROR, L}}}, StepCase{99, {{MESSAGE_ERROR, L}}}));

TEST(StepEventTest, NullCallbackDoesNothing) {
    TSRO_EXPORT exp = {};
    StepEvent event(exp);
    StepInfo info(STEP_NEWFILE, true, L"/f");
    event.__OnStepDone(nullptr, &info);
    EXPECT_TRUE(info.GetContinueStatus());
}

TEST(StepEventTest, FalseAnswerDoesNotCancel) {
    common::clearError();
    Recorder rec;
    rec.answer = 0;
    TSRO_EXPORT exp = rec.record();
    StepEvent event(exp);
    for (bool result : {true, false}) {
        StepInfo info(STEP_CONVERTED, result, L"/out/");
        event.__OnStepDone(nullptr, &info);
        EXPECT_TRUE(info.GetContinueStatus());
        EXPECT_FALSE(common::errorPending());
    }
    // MESSAGE_END follows id 9 whatever the answer.
    ASSERT_EQ(4u, rec.messages.size());
    EXPECT_EQ(MESSAGE_END, rec.messages[1].first);
}

TEST(StepInfoTest, ContinuingAFailedStepRaises) {
    common::clearError();
    StepInfo failed(STEP_ERRORTEXT, false, L"");
    failed.__SetContinueStatus(true);
    EXPECT_EQ(eEx_StepInfoException, g_my_ex.type());
    EXPECT_STREQ("Process Failed: can not be continued.", g_my_ex.message());
    common::clearError();

    StepInfo ok(STEP_NEWFILE, true, L"");
    ok.__SetContinueStatus(false);
    EXPECT_TRUE(ok.GetContinueStatus());
    EXPECT_FALSE(common::errorPending());
}

TEST(StepInfoTest, StepInfoImplSetters) {
    StepInfoImpl step(STEP_WORD_START, false, L"");
    step.SetID(STEP_DOCUMENT_DONE);
    step.SetResult(true);
    step.SetFileName(L"a");
    step.SetLogInfo(L"b");
    EXPECT_EQ(STEP_DOCUMENT_DONE, step.GetID());
    EXPECT_TRUE(step.GetResult());
    EXPECT_EQ(L"a", step.GetFileName());
    EXPECT_EQ(L"b", step.GetLogInfo());
    EXPECT_TRUE(step.GetContinueStatus());
}

struct FakeWorker : IWorker {
    void __Run() override {}
    std::wstring GetName() const override { return L"fake"; }
};

struct CapturingEvent : IStepEvent {
    IWorker* worker = nullptr;
    STEP_ID id = STEP_TEXT;
    bool result = false;
    std::wstring file;
    void __OnStepDone(IWorker* w, StepInfo* info) override {
        worker = w;
        id = info->GetID();
        result = info->GetResult();
        file = info->GetFileName();
    }
};

TEST(NewFileEventTest, ReportsStepOneForTheWorker) {
    CapturingEvent event;
    FakeWorker worker;
    NewFileEvent notifier(&event, &worker);
    notifier.__OnNewFile(L"/out/a.css");
    EXPECT_EQ(&worker, event.worker);
    EXPECT_EQ(STEP_NEWFILE, event.id);
    EXPECT_TRUE(event.result);
    EXPECT_EQ(L"/out/a.css", event.file);
}

}  // namespace
