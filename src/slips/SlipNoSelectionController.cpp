/*
 * Constructs the empty form by handing its parent to AbstractSC.
 */
#include "slips/SlipNoSelectionController.h"

SlipNoSelectionController::SlipNoSelectionController(QObject* parent) : AbstractSC(parent) {}
