/*
 * Gives the view a TestRecord of its own, destroyed with it.
 */
#include "pages/CVelkView.h"

CVelkView::CVelkView(QWidget *parent) : QWidget(parent), record(std::make_unique<TestRecord>()) {}

CVelkView::~CVelkView() = default;
