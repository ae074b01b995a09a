/*
 * Keeps several faces, shows one at a time and asks for the room of that one alone. BdStack hands
 * its calls to ShownFaceLayout, which answers each size question from the current face, where a
 * plain QStackedLayout takes all pages into account. On a change of face the sizes are marked
 * stale before currentChanged is passed on.
 */
#include "ui/core/widgets/bd_stack.h"

#include <QStackedLayout>

#include <algorithm>

namespace {

// The least room a face takes, by the rules a box layout applies to it.
QSize faceLeastSize(const QWidget &face)
{
    const QSizePolicy policy = face.sizePolicy();
    const QSize hint = face.sizeHint();
    const QSize least = face.minimumSizeHint();
    const auto along = [](QSizePolicy::Policy p, int hinted, int smallest) {
        if (p == QSizePolicy::Ignored)
            return 0;
        // With a hint of 100 and a smallest size of 40, a Preferred face may go down to 40, while
        // a Fixed one stays at 100.
        return (p & QSizePolicy::ShrinkFlag) ? smallest : std::max(hinted, smallest);
    };
    QSize size(along(policy.horizontalPolicy(), hint.width(), least.width()),
               along(policy.verticalPolicy(), hint.height(), least.height()));
    // A minimum set on the face replaces the computed size, even when it is smaller.
    const QSize set = face.minimumSize();
    if (set.width() > 0)
        size.setWidth(set.width());
    if (set.height() > 0)
        size.setHeight(set.height());
    // The maximum wins over the minimum. A plain widget without a layout hints -1, which is raised
    // to 0.
    return size.boundedTo(face.maximumSize()).expandedTo(QSize(0, 0));
}

// QStackedLayout sized by its current face alone.
class ShownFaceLayout final : public QStackedLayout
{
public:
    using QStackedLayout::QStackedLayout;

    [[nodiscard]] QSize sizeHint() const override
    {
        const QWidget *face = currentWidget();
        if (!face)
            return {0, 0};
        // Raised to the least size, so a face whose hint is below its minimum still asks for
        // enough.
        QSize hint = face->sizeHint().expandedTo(faceLeastSize(*face));
        const QSizePolicy policy = face->sizePolicy();
        if (policy.horizontalPolicy() == QSizePolicy::Ignored)
            hint.setWidth(0);
        if (policy.verticalPolicy() == QSizePolicy::Ignored)
            hint.setHeight(0);
        return hint.boundedTo(face->maximumSize());
    }

    [[nodiscard]] QSize minimumSize() const override
    {
        const QWidget *face = currentWidget();
        return face ? faceLeastSize(*face) : QSize(0, 0);
    }

    [[nodiscard]] bool hasHeightForWidth() const override
    {
        const QWidget *face = currentWidget();
        return face && face->hasHeightForWidth();
    }

    [[nodiscard]] int heightForWidth(int width) const override
    {
        const QWidget *face = currentWidget();
        // Qt takes -1 to mean that the height doesn't depend on the width.
        if (!face || !face->hasHeightForWidth())
            return -1;
        return std::max(face->heightForWidth(width), minimumSize().height());
    }
};

} // namespace

BdStack::BdStack(QWidget *parent)
    : QWidget(parent)
    , m_faces(new ShownFaceLayout(this))
{
    m_faces->setContentsMargins(0, 0, 0, 0);
    connect(m_faces, &QStackedLayout::currentChanged, this, [this](int index) {
        // The room wanted is the new face's: the layouts around are asked again.
        m_faces->invalidate();
        updateGeometry();
        Q_EMIT currentChanged(index);
    });
}

int BdStack::addWidget(QWidget *face)
{
    // The first face added becomes current by itself, which emits currentChanged.
    return m_faces->addWidget(face);
}

int BdStack::insertWidget(int index, QWidget *face)
{
    // Inserting at or before the current index moves that index up by one while the same face
    // stays shown.
    return m_faces->insertWidget(index, face);
}

void BdStack::removeWidget(QWidget *face)
{
    // The face is not deleted: it stays a child of this widget until the caller moves or deletes
    // it.
    m_faces->removeWidget(face);
}

void BdStack::setCurrentWidget(QWidget *face)
{
    // The face must already be in the stack.
    m_faces->setCurrentWidget(face);
}

void BdStack::setCurrentIndex(int index)
{
    m_faces->setCurrentIndex(index);
}

QWidget *BdStack::currentWidget() const
{
    // Null while the stack is empty; currentIndex() is then -1.
    return m_faces->currentWidget();
}

int BdStack::currentIndex() const
{
    return m_faces->currentIndex();
}

int BdStack::count() const
{
    return m_faces->count();
}

QWidget *BdStack::widget(int index) const
{
    return m_faces->widget(index);
}

int BdStack::indexOf(QWidget *face) const
{
    return m_faces->indexOf(face);
}
