#include "presentation/screens/shared/claim_page_frame.h"

#include "presentation/shell/shared_layout.h"

#include <QScrollArea>
#include <QVBoxLayout>

SharedLayout *ClaimPageFrame::build(const QList<QWidget *> &parts, const QString &title, bool isMotor, bool isHealth)
{
    auto *body = new QWidget();
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(16);
    for (QWidget *part : parts)
        column->addWidget(part);
    column->addStretch(1);
    auto *scroll = new QScrollArea();
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(body);

    SharedLayout::Config frame;
    frame.child = scroll;
    frame.showSidebar = true;
    frame.title = title;
    frame.isMotor = isMotor;
    frame.isHealth = isHealth;
    return new SharedLayout(frame);
}

QWidget *ClaimPageFrame::place(const QString &name)
{
    auto *place = new QWidget();
    place->setObjectName(name);
    (new QVBoxLayout(place))->setContentsMargins(0, 0, 0, 0);
    return place;
}

void ClaimPageFrame::fill(QWidget *place, QWidget *panel)
{
    QLayout *layout = place->layout();
    while (QLayoutItem *item = layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    if (panel)
        layout->addWidget(panel);
}
