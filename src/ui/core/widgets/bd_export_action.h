#pragma once

#include "ui/core/widgets/bd_icons.h"

#include <QFuture>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

class BdIconButton;
class BdTopBarAction;
struct ExportOutcome;

// Shows how an export ended: its success or error text, nothing when it ended silently.
void bdShowExportOutcome(QWidget *context, const ExportOutcome &outcome);

// A top-bar export action: a labelled action in the tablet bar, an icon (a spinner while busy)
// on phones; a tap opens a sheet of choices. A subclass runs the chosen export and holds the
// action busy until it is done.
class BdExportAction : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BdExportAction)

public:
    struct Choice
    {
        BdIcon icon;
        QString label;
        QString objectName;
    };
    struct Options
    {
        QString objectName;
        BdIcon icon = BdIcon::PictureAsPdf;
        QString label = QStringLiteral("Ekspor PDF");
        QString tooltip;
        QString sheetName;
        QList<Choice> choices;
    };

    [[nodiscard]] bool isBusy() const { return m_busy; }
    [[nodiscard]] BdTopBarAction *tabletAction() const { return m_tablet; }
    [[nodiscard]] BdIconButton *phoneButton() const { return m_phone; }
    // Offers the choices; nothing while busy.
    void openSheet();

protected:
    explicit BdExportAction(Options options, QWidget *parent = nullptr);

    // Runs the choice at index (into Options::choices) after the sheet has closed.
    virtual void choose(int index) = 0;
    void setBusy(bool busy);
    // Holds the action busy while the export runs, then shows how it ended.
    void follow(QFuture<ExportOutcome> running);

    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void layoutForWindow();

    QString m_sheetName;
    QList<Choice> m_choices;
    BdTopBarAction *m_tablet = nullptr;
    BdIconButton *m_phone = nullptr;
    QWidget *m_spinner = nullptr;
    QPointer<QWidget> m_window;
    bool m_busy = false;
};
