#pragma once

#include <QWidget>

class QStackedLayout;

// Faces shown one at a time (a list, its empty state, a loading or error view), as
// QStackedWidget does, but as large as the face on show: QStackedWidget takes the size of its
// largest face, so a list of one row under it stood as tall as the empty state beside it.
class BdStack : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BdStack)

public:
    explicit BdStack(QWidget *parent = nullptr);

    int addWidget(QWidget *face);
    int insertWidget(int index, QWidget *face);
    void removeWidget(QWidget *face);
    void setCurrentWidget(QWidget *face);
    void setCurrentIndex(int index);
    [[nodiscard]] QWidget *currentWidget() const;
    [[nodiscard]] int currentIndex() const;
    [[nodiscard]] int count() const;
    [[nodiscard]] QWidget *widget(int index) const;
    [[nodiscard]] int indexOf(QWidget *face) const;

Q_SIGNALS:
    void currentChanged(int index);

private:
    QStackedLayout *m_faces = nullptr;
};
