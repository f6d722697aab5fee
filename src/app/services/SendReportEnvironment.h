#pragma once

#include "support/SendReportView.h"

// What the problem-report pane takes from the account, the log and the shell.
SendReportView::Environment makeSendReportEnvironment();
