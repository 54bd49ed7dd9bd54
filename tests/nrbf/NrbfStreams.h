#pragma once

#include <string>

#include "nrbf/NrbfBytes.h"

// The three shapes of save file, byte by byte in the layout our writer uses.
namespace nrbf_streams {

// A list of two part records (1, true) and (0, false): capacity 4.
inline std::string PartList() {
  using B = NrbfBytes;
  using P = nrbf::PrimitiveType;
  using namespace nrbf_names;
  return B()
      .Header(1)
      .Library(2, kLibrary)
      .Class(1, kPartList,
             {B::Cls("_items", kPartArray, 2), B::Prim("_size", P::Int32),
              B::Prim("_version", P::Int32)},
             2)
      .Ref(3)
      .I32(2)
      .I32(2)
      .ClassArray(3, 4, kPart, 2)
      .Ref(4)
      .Ref(5)
      .Nulls256(2)
      .Class(4, kPart, {B::Prim("currentTaskIndex", P::Int32), B::Prim("isRepaired", P::Boolean)},
             2)
      .I32(1)
      .Bool(true)
      .ClassWithId(5, 4)
      .I32(0)
      .Bool(false)
      .End()
      .str();
}

// A player record `name` (nullptr: a null text, as .NET writes a null string), 2500, 0, position
// (1, 2, 3), rotation (0, 0, 0, 1).
inline std::string Player(const char* name = "Enter Name") {
  using B = NrbfBytes;
  using P = nrbf::PrimitiveType;
  using namespace nrbf_names;
  B nameValue;
  if (name) {
    nameValue.String(3, name);
  } else {
    nameValue.Null();
  }
  return B()
      .Header(1)
      .Library(2, kLibrary)
      .Class(1, kPlayer,
             {B::Text("playerName"), B::Prim("playerCash", P::Int32),
              B::Prim("playerOrderRecieveCount", P::Int32), B::Cls("playerPosition", kVector, 2),
              B::Cls("playerRotation", kRotation, 2)},
             2)
      .Raw(nameValue)
      .I32(2500)
      .I32(0)
      .Class(-1, kVector,
             {B::Prim("x", P::Single), B::Prim("y", P::Single), B::Prim("z", P::Single)}, 2)
      .F32(1)
      .F32(2)
      .F32(3)
      .Class(-2, kRotation,
             {B::Prim("x", P::Single), B::Prim("y", P::Single), B::Prim("z", P::Single),
              B::Prim("w", P::Single)},
             2)
      .F32(0)
      .F32(0)
      .F32(0)
      .F32(1)
      .End()
      .str();
}

inline std::string Text(std::string_view text) {
  return NrbfBytes().Header(1).String(1, text).End().str();
}

}  // namespace nrbf_streams
