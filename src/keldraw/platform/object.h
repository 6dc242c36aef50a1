// The root of the class tree: CObject with its five virtual operations and the run-time class
// record every class of the library carries (name, schema, no creation, base class).
#pragma once

#include "keldraw/module/export.h"
#include "keldraw/platform/types.h"

class CObject;
class CArchive;      // never defined: Serialize is part of the interface but does nothing here
class CDumpContext;  // never defined: likewise for Dump

// The run-time class record of a class: KD_DECLARE_RUNTIME_CLASS gives every class of the
// library a public static one named class<Name> (PKelDraw::classPKelDraw).
struct KD_API CRuntimeClass {
  const char* m_lpszClassName;  // the class's name
  int32_t m_nObjectSize;        // sizeof the class
  UINT m_wSchema;               // 0xFFFF: the library's objects are not serialised
  CObject* (*m_pfnCreateObject)();            // always null: objects are made by constructors
  CRuntimeClass* (*m_pfnGetBaseClass)();      // null for CObject itself

  // True when this record is `base` or one of its descendants.
  BOOL IsDerivedFrom(const CRuntimeClass* base) const;
};

// The root of every class of the library.
class KD_API CObject {
 public:
  static CRuntimeClass classCObject;  // the record of CObject itself

  // The record of the object's most derived class.
  virtual CRuntimeClass* GetRuntimeClass() const;
  virtual ~CObject();
  // Does nothing: the library's objects are not serialised.
  virtual void Serialize(CArchive& ar);
  // Does nothing in this build; a class may check its invariants here.
  virtual void AssertValid() const;
  // Does nothing in this build; a class may describe itself here.
  virtual void Dump(CDumpContext& dc) const;

  // TRUE when the object's class is cls or derives from it.
  BOOL IsKindOf(const CRuntimeClass* cls) const;

 protected:
  CObject() = default;
  // Copies nothing but the class: CObject holds no data.
  CObject(const CObject&) = default;
  // Assigns nothing but the class: CObject holds no data.
  CObject& operator=(const CObject&) = default;
  // The record of the base class (CObject has none: null).
  static CRuntimeClass* _GetBaseClass();
};

// Declares the run-time class record of a class: the public static record `class<Name>`,
// GetRuntimeClass and the protected static _GetBaseClass. Leaves the access at `public`.
#define KD_DECLARE_RUNTIME_CLASS(class_name)      \
 protected:                                       \
  static CRuntimeClass* _GetBaseClass();          \
                                                  \
 public:                                          \
  static CRuntimeClass class##class_name;         \
  CRuntimeClass* GetRuntimeClass() const override;

// Defines the record declared above, with schema 0xFFFF and no creation function.
#define KD_IMPLEMENT_RUNTIME_CLASS(class_name, base_name)                                    \
  CRuntimeClass* class_name::_GetBaseClass() { return &base_name::class##base_name; }         \
  CRuntimeClass class_name::class##class_name = {#class_name, sizeof(class_name), 0xFFFF,     \
                                                 nullptr, &class_name::_GetBaseClass};         \
  CRuntimeClass* class_name::GetRuntimeClass() const { return &class_name::class##class_name; }
