#!/usr/bin/env python3
"""Checks that the public headers declare nothing a host cannot link to.

A function (or extern variable) that the headers declare without defining it must come from a
DLL: its name must be an export of one of the .def files given. Interface slots (pure virtual),
inline definitions and defaulted or deleted members need nothing. Every export of the first .def
file must also be declared, so a host can call it.

usage: check-header-declarations.py --compiler CLANG --include DIR --header FILE --def FILE...
Prints each fault with its file and line; exit status 1 on any fault.
"""
import argparse
import json
import os
import subprocess
import sys


def def_exports(path):
    names, on = [], False
    with open(path) as f:
        for line in f:
            words = line.split(";")[0].split()
            if not words:
                continue
            if words[0].upper() == "EXPORTS":
                on, words = True, words[1:]
                if not words:
                    continue
            if on:
                names.append(words[0].split("=")[0].split("@")[0])
    return names


class Walker:
    """Walks clang's JSON dump in printing order: a location names its file only when the file
    differs from the location printed before it."""

    FUNCTIONS = {"FunctionDecl", "CXXMethodDecl", "CXXConstructorDecl", "CXXDestructorDecl",
                 "CXXConversionDecl"}

    def __init__(self, include_dir):
        self.include_dir = os.path.realpath(include_dir)
        self.file = ""
        self.line = 0
        self.found = []  # (name, file, line)

    def location(self, loc):
        if not loc:
            return
        if "spellingLoc" in loc:
            self.location(loc["spellingLoc"])
            self.location(loc.get("expansionLoc"))
            return
        if "file" in loc:
            self.file = loc["file"]
        if "line" in loc:
            self.line = loc["line"]

    def in_headers(self, path):
        return os.path.realpath(path).startswith(self.include_dir + os.sep)

    def visit(self, node, scope=""):
        self.location(node.get("loc"))
        where, line = self.file, self.line
        rng = node.get("range", {})
        self.location(rng.get("begin"))
        self.location(rng.get("end"))
        kind = node.get("kind", "")
        name = node.get("name", "")
        if self.in_headers(where) and not node.get("isImplicit"):
            if kind in self.FUNCTIONS:
                has_body = any(c.get("kind") == "CompoundStmt" for c in node.get("inner", []))
                needs_definition = not (has_body or node.get("pure") or node.get("explicitlyDefaulted")
                                        or node.get("explicitlyDeleted") or node.get("inline"))
                if needs_definition:
                    self.found.append((scope + name, where, line))
            elif kind == "VarDecl" and node.get("storageClass") == "extern":
                self.found.append((scope + name, where, line))
        inner_scope = scope
        if kind in ("CXXRecordDecl", "NamespaceDecl") and name:
            inner_scope = scope + name + "::"
        for child in node.get("inner", []):
            self.visit(child, inner_scope)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--compiler", required=True)
    ap.add_argument("--include", required=True)
    ap.add_argument("--header", required=True)
    ap.add_argument("--def", dest="defs", action="append", required=True)
    args = ap.parse_args()

    cmd = [args.compiler, "--target=i686-pc-windows-msvc", "-std=c++14", "-ffreestanding", "-nostdlibinc",
           "-fno-exceptions", "-fno-rtti", "-I", args.include, "-x", "c++", "-fsyntax-only",
           "-Xclang", "-ast-dump=json", args.header]
    dump = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    if dump.returncode != 0:
        print("FAULT: the headers do not compile:\n" + dump.stderr)
        return 1
    walker = Walker(args.include)
    walker.visit(json.loads(dump.stdout))

    exports = {}
    for d in args.defs:
        for n in def_exports(d):
            exports[n] = os.path.basename(d)
    faults = 0
    declared = set()
    for name, path, line in walker.found:
        declared.add(name)
        if name not in exports:
            print(f"FAULT: {os.path.basename(path)}:{line}: {name} is declared but no DLL exports it "
                  f"(exports: {', '.join(sorted(exports))})")
            faults += 1
    for name in def_exports(args.defs[0]):
        if name not in declared:
            print(f"FAULT: {name}, an export of {os.path.basename(args.defs[0])}, is not declared in the headers")
            faults += 1
    if faults:
        print(f"{faults} fault(s)")
        return 1
    print("headers declare only exported functions: " + ", ".join(sorted(declared)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
