#pragma once

#include <memory>
#include <string>

namespace ESCP {

class EscpCommandSpec;

// What the catalogue factory needs of a printer family: which model names
// it serves and how to make its catalogue. Implemented by the family object
// of the printer library.
class CatalogueMaker {
public:
    CatalogueMaker() = default;
    CatalogueMaker(const CatalogueMaker&) = delete;
    CatalogueMaker& operator=(const CatalogueMaker&) = delete;
    virtual ~CatalogueMaker() = default;

    // One of the family's model names (exact, case-sensitive) or the empty
    // name.
    virtual bool AcceptsModel(const std::string& model) const = 0;
    // A new catalogue of the family. May throw.
    virtual std::unique_ptr<EscpCommandSpec> NewCatalogue() const = 0;
};

}  // namespace ESCP
