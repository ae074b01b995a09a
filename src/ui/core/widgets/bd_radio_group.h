#pragma once

#include "ui/core/widgets/bd_tap.h"

#include <QList>
#include <QString>
#include <QVariant>
#include <QWidget>

#include <functional>

class BdMark;
class QVBoxLayout;

struct BdRadioOption
{
    QVariant value;
    QString label;
    QString description; // optional
};

// One row per option, divided by 1-px lines; the row whose value equals value() shows selected.
// A tap anywhere on a row reports its value, also for the option already chosen.
class BdRadioGroup final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BdRadioGroup)

public:
    using Handler = std::function<void(const QVariant &)>;

    explicit BdRadioGroup(QWidget *parent = nullptr);

    void setOptions(QList<BdRadioOption> options);
    void setValue(const QVariant &value);
    [[nodiscard]] QVariant value() const { return m_value; }
    void setOnChanged(Handler onChanged);

    [[nodiscard]] QWidget *row(int index) const { return m_rows.value(index); }
    [[nodiscard]] bool isRowSelected(int index) const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void rebuild();
    void refresh();

    QVBoxLayout *m_column = nullptr;
    QList<BdRadioOption> m_options;
    QList<QWidget *> m_rows;
    QList<BdMark *> m_marks;
    QVariant m_value;
    Handler m_onChanged;
    BdRowTaps m_rowTaps;
};
