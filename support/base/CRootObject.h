// Common base of many small classes: only a virtual destructor, so they can be destroyed
// through a base pointer.
#pragma once

class CRootObject {
public:
    virtual ~CRootObject() = default;
};
