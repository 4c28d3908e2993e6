<?xml version="1.0" encoding="UTF-8"?>
<InteractiveObject>
  <Shapes>
    <Shape>
      <Point pos="1.1 0"/>
      <Point pos="0.9526 0.55"/>
      <Point pos="0.55 0.9526"/>
      <Point pos="0 1.1"/>
      <Point pos="-0.55 0.9526"/>
      <Point pos="-0.9526 0.55"/>
      <Point pos="-1.1 0"/>
      <Point pos="-0.9526 -0.55"/>
      <Point pos="-0.55 -0.9526"/>
      <Point pos="-0 -1.1"/>
      <Point pos="0.55 -0.9526"/>
      <Point pos="0.9526 -0.55"/>
    </Shape>
  </Shapes>
  <Sprites>
    <Sprite filename="/Sprites/star_poison_spin.sprite" pos="0 0" angle="0" gridSize="2.5 2.5"/>
    <Sprite filename="/Sprites/star_poison_back.sprite" pos="0 0" angle="0" gridSize="2.5 2.5"/>
    <Sprite filename="/Sprites/star_poison_body.sprite" pos="0 0" angle="0" gridSize="2.5 2.5" sizeRefAnim="DUCK_EMPTY"/>
    <Sprite filename="/Sprites/star_poison_top.sprite" pos="0 0" angle="0" gridSize="2.5 2.5" sizeRefAnim="IDLE"/>
  </Sprites>
  <DefaultProperties>
    <Property name="Type" value="star"/>
    <Property name="AllowedFluid" value="contaminatedwater"/>
    <Property name="IgnoreFluid" value="steam"/>
    <Property name="NumParticlesToHatch" value="5"/>
    <Property name="CutRadius" value="4"/>
  </DefaultProperties>
</InteractiveObject>
