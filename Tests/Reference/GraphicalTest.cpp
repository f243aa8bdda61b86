/*
 * Replays recorded commands on plate models and compares the marginal distributions they lead to.
 * Rows run in order on one copy of the model: they set the number of instances, add hard, finding
 * or soft evidence, and ask for marginals that depend on what came before. The whole script is
 * repeated for both inference engines and for every stored form of the model.
 */
#include "ModelSupport.h"
#include "StoredForms.h"

#include <Folion/Module/ClassifiersCollection.h>

namespace Testing {

namespace {

CArray<CUnicodeString> statesOf(const CFields& row)
{
    // The first three fields are the command, the variable and the instance. The caller has
    // checked that they are there, so the start is within the row.
    CArray<CUnicodeString> states;
    std::for_each(row.begin() + 3, row.end(), [&](const std::string& state) { states.Add(FromUtf8(state)); });
    return states;
}

// Runs the case's commands on a copy of the model with the named engine. The enumerating engine skips the unrollings
// that are too large for it, and the commands that follow them.
void runCommands(const CPlateModel& stored, const wchar_t* engineName, const std::vector<CFields>& rows)
{
    // The stored model serves the next engine too, so the engine name and the evidence go into a
    // copy.
    CPlateModel model = stored;
    model.SetInferenceEngineName(engineName);
    // The view makes this a comparison of text and not of pointers. The name must stay the same as
    // in the test's list of engines.
    const bool isEnumerating = engineName == std::wstring_view(L"EnumeratingInferenceEngineName");
    bool isSkipping = false;
    for (const CFields& row : rows) {
        SCOPED_TRACE("line \"" + testing::PrintToString(row) + "\"");
        ASSERT_GE(row.size(), 3u);
        if (row[0] == "instances") {
            // Skipping lasts until the next instances row, whose third field decides again. The
            // other engine runs every row.
            isSkipping = isEnumerating && row[2] != "yes";
            if (!isSkipping) {
                model.SetPlateInstancesCount(std::stoi(row[1]));
            }
            continue;
        }
        if (isSkipping) {
            continue;
        }
        const CUnicodeString variable = FromUtf8(row[1]);
        const int instance = std::stoi(row[2]);
        if (row[0] == "hard") {
            ASSERT_EQ(row.size(), 4u);
            model.AddHardEvidence(variable, FromUtf8(row[3]), instance);
        } else if (row[0] == "finding") {
            model.AddFinding(variable, statesOf(row), instance);
        } else if (row[0] == "soft") {
            std::vector<double> values;
            std::for_each(
                row.begin() + 3, row.end(), [&](const std::string& value) { values.push_back(std::stod(value)); });
            // The row gives one number for each feature of the model, in the order of its
            // FeaturesSet.
            model.AddSoftEvidence(variable, MakeFeatures(model.GetParams().FeaturesSet, values), instance);
        } else {
            ASSERT_EQ(row[0], "marginal");
            const CFloatVector marginal = model.GetMarginalDistribution(variable, instance);
            // Three leading fields, then one probability for each state.
            ASSERT_EQ(marginal.Size() + 3, std::ssize(row));
            for (int state = 0; state < marginal.Size(); ++state) {
                EXPECT_NEAR(marginal[state], std::stod(row[3 + state]), 1e-9) << "state " << state;
            }
        }
    }
}

} // namespace

using Graphical = testing::TestWithParam<CReferenceCase>;

TEST_P(Graphical, GivesTheReferenceAnswers)
{
    const std::vector<CFields> rows = GetParam().Rows();
    ASSERT_FALSE(rows.empty());
    ForEachStoredForm(GetParam(), [&](const CClassifiersCollection& collection) {
        const CPlateModel& model = *collection.GetPlateModel(FromUtf8(GetParam().Name));
        for (const wchar_t* engine : {L"JunctionTreeInferenceEngine", L"EnumeratingInferenceEngineName"}) {
            SCOPED_TRACE(ToUtf8(engine));
            runCommands(model, engine, rows);
        }
    });
}

INSTANTIATE_TEST_SUITE_P(, Graphical, testing::ValuesIn(FindReferenceCases("graphical")), CaseName);

} // namespace Testing
