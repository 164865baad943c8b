// The translation data module: one per interactive call, holding the call's dictionary.
#pragma once

#include "Dictionary.h"
#include "Forms.h"

namespace qex {

class TdmData : public TDataModule {
public:
    explicit TdmData(TComponent* owner);
    const char* ClassName() const override { return "TdmData"; }

    // From the layout TDMDATA: FileName "QExExp.mld", no locale binding, no checks.
    TIvBinaryDictionary* Dictionary = nullptr;

    // Builds the data module from its layout.
    static Owned<TdmData> Create(TComponent* owner) { return CreateForm<TdmData>(owner); }
};

}  // namespace qex
