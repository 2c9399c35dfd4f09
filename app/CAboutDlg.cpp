#include "app/CAboutDlg.h"

#include "app/ToolBarImages.h"

#include "Version.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

CAboutDlg::CAboutDlg(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(tr("关于 Orvalt"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    auto *icon = new QLabel(this);
    icon->setPixmap(AppIcon().pixmap(32, 32));
    icon->setAlignment(Qt::AlignTop);
    version = new QLabel(tr("Orvalt %1 版").arg(QStringLiteral(ORVALT_VERSION)), this);
    copyright = new QLabel(tr("版权所有 (C) 2026"), this);
    auto *ok = new QPushButton(tr("确定"), this);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    auto *texts = new QVBoxLayout;
    texts->addWidget(version);
    texts->addWidget(copyright);
    texts->addStretch();
    auto *row = new QHBoxLayout(this);
    row->addWidget(icon);
    row->addLayout(texts, 1);
    row->addWidget(ok, 0, Qt::AlignTop);
    // Takes the larger of the layout's own size and 320 by 90 in each direction, so longer
    // translations or bigger fonts widen the box instead of being cut.
    setFixedSize(sizeHint().expandedTo(QSize(320, 90)));
}

QString CAboutDlg::versionLine() const
{
    return version->text();
}

QString CAboutDlg::copyrightLine() const
{
    return copyright->text();
}
