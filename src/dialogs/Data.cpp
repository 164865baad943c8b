/*
 * Binds the Dictionary field to the component of that name.
 */
#include "Data.h"

namespace qex {

TdmData::TdmData(TComponent* owner) : TDataModule(owner) { BindComponent("Dictionary", Dictionary); }

}  // namespace qex
