# The LLVM linker where it is installed: the test programs carry their debug
# information whole, and lld links them in about half the time of the default.
include(CheckLinkerFlag)
check_linker_flag(CXX -fuse-ld=lld VERRIN_HAVE_LLD)
if(VERRIN_HAVE_LLD)
  add_link_options(-fuse-ld=lld)
endif()
