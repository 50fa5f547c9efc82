#include "graphic/Flitmark/Cast.h"

namespace Flitmark {

void Cast::release()
{
    if (--refCount_ != 0)
        return;
    if (ownsRecordCopy)
        freeOwnedData();
    // The block starts at the most derived object, whichever base this is reached through.
    void* block = dynamic_cast<void*>(this);
    this->~Cast();
    freeMemory(block);
}

void Cast::freeOwnedData()
{
    if (ownsRecordCopy)
        freeMemory(const_cast<uint8_t*>(record));
    record = nullptr;
    ownsRecordCopy = false;
}

CastIterator Cast::childrenBegin() const { return CastIterator(firstChild, lastChild, firstChild); }

CastIterator Cast::childrenEnd() const { return CastIterator(firstChild, lastChild, CastHandle()); }

void CastIterator::next()
{
    if (!current_ || current_ == last_) {
        current_.release();
        return;
    }
    CastHandle following = current_->nextSibling;
    current_ = following;
}

} // namespace Flitmark
