<?xml version="1.0" encoding="UTF-8"?>
<InteractiveObject>
  <Shapes>
    <Shape>
      <Point pos="-2 -2"/>
      <Point pos="2 -2"/>
      <Point pos="2 2"/>
      <Point pos="-2 2"/>
    </Shape>
  </Shapes>
  <Sprites>
    <Sprite filename="/Sprites/converter_handle.sprite" pos="2.5 1" angle="0" gridSize="1 3"/>
    <Sprite filename="/Sprites/converter_dynamic.sprite" pos="0 0" angle="0" gridSize="4 4"/>
    <Sprite filename="/Sprites/converter_mask.sprite" pos="0 0" angle="0" gridSize="2.5 2.5"/>
    <Sprite filename="/Sprites/converter_outline.sprite" pos="0 0" angle="0" gridSize="2.8 2.8"/>
  </Sprites>
  <DefaultProperties>
    <Property name="Type" value="fluidconverter"/>
    <Property name="FluidsCollide" value="1"/>
    <Property name="ConverterType" value="dynamic"/>
    <Property name="HandleSpriteIndex" value="0"/>
    <Property name="MaskSpriteIndex" value="2"/>
    <Property name="OutlineSpriteIndex" value="3"/>
  </DefaultProperties>
</InteractiveObject>
