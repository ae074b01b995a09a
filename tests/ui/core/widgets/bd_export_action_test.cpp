/*
 * Checks an export action that offers its choices in a bottom sheet and refuses to open another
 * while an export runs. RecordingExport stands in for a real export: choose() notes the index and
 * turns busy, and finish() ends the work when the test says so. Host puts it in a window whose
 * size decides between the phone and the tablet form.
 */
#include "ui/core/widgets/bd_export_action.h"

#include "ui/core/theme/app_theme.h"
#include "ui/core/widgets/bd_bottom_sheet.h"
#include "ui/core/widgets/bd_button.h"
#include "ui/core/widgets/bd_icon_button.h"
#include "ui/core/widgets/bd_top_bar_action.h"

#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// Records the choices it is asked to run and stays busy until told otherwise.
class RecordingExport final : public BdExportAction
{
public:
    RecordingExport()
        : BdExportAction(
            {.objectName = QStringLiteral("testExport"),
             .tooltip = QStringLiteral("Ekspor"),
             .sheetName = QStringLiteral("testExportSheet"),
             .choices = {{BdIcon::Download, QStringLiteral("Simpan"), QStringLiteral("testSave")},
                         {BdIcon::Share, QStringLiteral("Bagikan"), QStringLiteral("testShare")}}})
    {}

    // Gives the test access to setBusy(), so the busy time lasts exactly as long as a test needs.
    void finish() { setBusy(false); }

    QList<int> chosen;

protected:
    void choose(int index) override
    {
        // The index is the position in the choices list above: 0 for testSave, 1 for testShare.
        chosen.append(index);
        setBusy(true);
    }
};

struct Host
{
    explicit Host(QSize size)
    {
        AppTheme::light().apply();
        auto *layout = new QVBoxLayout(&window);
        action = new RecordingExport;
        layout->addWidget(action);
        // The stretch takes the spare height, so the action is not pulled to fill the window.
        layout->addStretch();
        window.resize(size);
        window.show();
    }

    BdButton *sheetButton(const char *name) const
    {
        // Gives null both when no sheet is open and when the sheet has no button of that name.
        BdBottomSheet *sheet = BdBottomSheet::shownOn(action);
        return sheet ? sheet->findChild<BdButton *>(QString::fromLatin1(name)) : nullptr;
    }

    QWidget window;
    RecordingExport *action = nullptr;
};

} // namespace

TEST(BdExportActionTest, EachChoiceClosesTheSheetAndRunsItsExport)
{
    const struct
    {
        const char *button;
        int index;
    } cases[] = {{"testSave", 0}, {"testShare", 1}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.button);
        // A new host for each case, since the previous action is still busy and would not open its
        // sheet.
        Host host(QSize(1280, 800));
        host.action->openSheet();
        BdButton *button = host.sheetButton(c.button);
        ASSERT_NE(button, nullptr);
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_EQ(host.action->chosen, QList<int>{c.index});
        // The choice is recorded at once, but the sheet may take a while to go, so its end is
        // polled for up to 10 seconds.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !BdBottomSheet::shownOn(host.action); }, 10000));
    }
}

TEST(BdExportActionTest, WhileBusyNoSheetOpensAndThePhoneShowsASpinner)
{
    Host host(QSize(390, 844));
    EXPECT_FALSE(host.action->tabletAction()->isVisible());
    EXPECT_TRUE(host.action->phoneButton()->isVisible());
    host.action->openSheet();
    QTest::mouseClick(host.sheetButton("testShare"), Qt::LeftButton);
    ASSERT_TRUE(host.action->isBusy());
    EXPECT_FALSE(host.action->phoneButton()->isVisible());
    // The old sheet must be gone first, or the check after the next openSheet() could find it and
    // take it for a new one.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !BdBottomSheet::shownOn(host.action); }, 10000));
    host.action->openSheet();
    EXPECT_EQ(BdBottomSheet::shownOn(host.action), nullptr);

    // Crossing the tablet line while busy shows the busy tablet action.
    host.window.resize(1280, 800);
    EXPECT_TRUE(QTest::qWaitFor([&] { return host.action->tabletAction()->isVisible(); }, 10000));
    EXPECT_TRUE(host.action->tabletAction()->isBusy());

    host.action->finish();
    EXPECT_FALSE(host.action->tabletAction()->isBusy());
    EXPECT_TRUE(host.action->phoneButton()->isEnabled());
    host.action->openSheet();
    // Opening works again after finish(), which shows that the refusal above came from the busy
    // state.
    EXPECT_NE(BdBottomSheet::shownOn(host.action), nullptr);
}
