# SPDX-License-Identifier: GPL-3.0-or-later
# How the build is batched. Every test file and most sources include the
# toolkit's headers, which cost more to parse than our own code costs to
# compile, and each file used to emit its own copy of every inline function it
# instantiates from them (under the sanitizers, instrumented each time); a
# unity build compiles a batch of a target's files as one, so both are paid
# once per batch. Batches of 16 hold each test program in one or two batches.
#
# A file's private names (anonymous namespace, static) share the batch with
# the other files' private names: they must differ within a target.
option(TESSARINE_UNITY_BUILD "Compile each target's sources in batches (faster full builds)" ON)
set(CMAKE_UNITY_BUILD ${TESSARINE_UNITY_BUILD})
if(NOT DEFINED CMAKE_UNITY_BUILD_BATCH_SIZE)
  set(CMAKE_UNITY_BUILD_BATCH_SIZE 16)
endif()
